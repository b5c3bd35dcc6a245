// The recognition languages the picker offers: code, the language's own name, its English name.
export interface Language {
  code: string;
  native: string;
  english: string;
}

const LIST: [string, string, string][] = [
  ['en', 'English', 'English'],
  ['zh', '简体中文', 'Chinese (Simplified)'],
  ['zh-Hant', '繁體中文', 'Chinese (Traditional)'],
  ['yue', '粤语', 'Cantonese'],
  ['es', 'Español', 'Spanish'],
  ['fr', 'Français', 'French'],
  ['de', 'Deutsch', 'German'],
  ['ja', '日本語', 'Japanese'],
  ['ko', '한국어', 'Korean'],
  ['pt', 'Português', 'Portuguese'],
  ['ru', 'Русский', 'Russian'],
  ['it', 'Italiano', 'Italian'],
  ['ar', 'العربية', 'Arabic'],
  ['hi', 'हिन्दी', 'Hindi'],
  ['id', 'Bahasa Indonesia', 'Indonesian'],
  ['nl', 'Nederlands', 'Dutch'],
  ['tr', 'Türkçe', 'Turkish'],
  ['pl', 'Polski', 'Polish'],
  ['vi', 'Tiếng Việt', 'Vietnamese'],
  ['th', 'ไทย', 'Thai'],
  ['sv', 'Svenska', 'Swedish'],
  ['uk', 'Українська', 'Ukrainian'],
  ['el', 'Ελληνικά', 'Greek'],
  ['he', 'עברית', 'Hebrew'],
  ['ms', 'Bahasa Melayu', 'Malay'],
  ['fil', 'Filipino', 'Filipino'],
  ['cs', 'Čeština', 'Czech'],
  ['da', 'Dansk', 'Danish'],
  ['fi', 'Suomi', 'Finnish'],
  ['nb', 'Norsk bokmål', 'Norwegian Bokmål'],
  ['ro', 'Română', 'Romanian'],
  ['af', 'Afrikaans', 'Afrikaans'],
  ['sq', 'Shqip', 'Albanian'],
  ['am', 'አማርኛ', 'Amharic'],
  ['hy', 'Հայերեն', 'Armenian'],
  ['as', 'অসমীয়া', 'Assamese'],
  ['az', 'Azərbaycan', 'Azerbaijani'],
  ['ba', 'Башҡорт', 'Bashkir'],
  ['eu', 'Euskara', 'Basque'],
  ['be', 'Беларуская', 'Belarusian'],
  ['bn', 'বাংলা', 'Bengali'],
  ['bs', 'Bosanski', 'Bosnian'],
  ['br', 'Brezhoneg', 'Breton'],
  ['bg', 'Български', 'Bulgarian'],
  ['my', 'မြန်မာ', 'Burmese'],
  ['ca', 'Català', 'Catalan'],
  ['hr', 'Hrvatski', 'Croatian'],
  ['et', 'Eesti', 'Estonian'],
  ['fo', 'Føroyskt', 'Faroese'],
  ['gl', 'Galego', 'Galician'],
  ['ka', 'ქართული', 'Georgian'],
  ['gu', 'ગુજરાતી', 'Gujarati'],
  ['ht', 'Kreyòl ayisyen', 'Haitian Creole'],
  ['ha', 'Hausa', 'Hausa'],
  ['haw', 'ʻŌlelo Hawaiʻi', 'Hawaiian'],
  ['hu', 'Magyar', 'Hungarian'],
  ['is', 'Íslenska', 'Icelandic'],
  ['jv', 'Basa Jawa', 'Javanese'],
  ['kn', 'ಕನ್ನಡ', 'Kannada'],
  ['kk', 'Қазақ', 'Kazakh'],
  ['km', 'ខ្មែរ', 'Khmer'],
  ['lo', 'ລາວ', 'Lao'],
  ['la', 'Latina', 'Latin'],
  ['lv', 'Latviešu', 'Latvian'],
  ['ln', 'Lingála', 'Lingala'],
  ['lt', 'Lietuvių', 'Lithuanian'],
  ['lb', 'Lëtzebuergesch', 'Luxembourgish'],
  ['mk', 'Македонски', 'Macedonian'],
  ['mg', 'Malagasy', 'Malagasy'],
  ['ml', 'മലയാളം', 'Malayalam'],
  ['mt', 'Malti', 'Maltese'],
  ['mi', 'Māori', 'Maori'],
  ['mr', 'मराठी', 'Marathi'],
  ['mn', 'Монгол', 'Mongolian'],
  ['ne', 'नेपाली', 'Nepali'],
  ['oc', 'Occitan', 'Occitan'],
  ['ps', 'پښتو', 'Pashto'],
  ['fa', 'فارسی', 'Persian'],
  ['pa', 'ਪੰਜਾਬੀ', 'Punjabi'],
  ['sa', 'संस्कृतम्', 'Sanskrit'],
  ['sr', 'Српски', 'Serbian'],
  ['sd', 'سنڌي', 'Sindhi'],
  ['si', 'සිංහල', 'Sinhala'],
  ['sk', 'Slovenčina', 'Slovak'],
  ['sl', 'Slovenščina', 'Slovenian'],
  ['so', 'Soomaali', 'Somali'],
  ['su', 'Basa Sunda', 'Sundanese'],
  ['sw', 'Kiswahili', 'Swahili'],
  ['tg', 'Тоҷикӣ', 'Tajik'],
  ['ta', 'தமிழ்', 'Tamil'],
  ['tt', 'Татар', 'Tatar'],
  ['te', 'తెలుగు', 'Telugu'],
  ['bo', 'བོད་སྐད', 'Tibetan'],
  ['tk', 'Türkmen', 'Turkmen'],
  ['ur', 'اردو', 'Urdu'],
  ['uz', 'Oʻzbek', 'Uzbek'],
  ['cy', 'Cymraeg', 'Welsh'],
  ['yi', 'ייִדיש', 'Yiddish'],
  ['yo', 'Yorùbá', 'Yoruba'],
];

export const LANGUAGES: Language[] = LIST.map(([code, native, english]) => ({ code, native, english }));
export const COMMON_LANGUAGES = ['en', 'zh', 'es', 'fr', 'de', 'ja'];

// What the on-device model understands; every other speech provider takes every language.
const SUPPORT: Record<string, string[]> = { local: ['zh', 'zh-Hant', 'yue', 'ja', 'ko', 'en'] };

export function supportsLanguage(provider: string | null | undefined, language: string | null | undefined): boolean {
  if (!language || language === 'auto') return true;
  const supported = provider ? SUPPORT[provider] : undefined;
  return !supported || supported.includes(language);
}

// A language as the pages name it: its own name, else its English name, else the code.
export function languageName(code: string): string {
  const language = LANGUAGES.find((entry) => entry.code === code);
  return language?.native || language?.english || code;
}
