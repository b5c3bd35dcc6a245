// The secret filters every learned text passes, over the table of cases
// users keep in their notes, both ways; over links to the captured
// applications' own documents, parcel numbers and embedded images, which are
// never a secret; and over mainland ID numbers, which always are.
#include "total_recall/learning/sensitive_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/base64.h"
#include "secret_forms.h"

namespace orvane::total_recall::learning {
namespace {

TEST(SensitiveText, JudgesEveryCaseOfTheTable) {
  // Verdicts fall into three groups: ordinary text passes both checks, a secret fails both, and
  // the rest is refused by contains_sensitive_text while holds_secret_value lets it through.
  for (const auto& [kind, text, verdict] : fixture::kTextCases) {
    EXPECT_EQ(contains_sensitive_text(text), verdict != fixture::Verdict::ordinary) << kind << ": " << text;
    EXPECT_EQ(holds_secret_value(text), verdict == fixture::Verdict::secret) << kind << ": " << text;
  }
}

// The dictionary's words are looked for with the white space gone and in
// small letters; its prefixes only at the start.
TEST(SensitiveText, TheDictionaryRuleReadsTheCompactLowerCaseForm) {
  // These name a credential or begin like one but carry no full value, so only the wide check
  // refuses them. "A P I _ K E Y", for example, compacts to "api_key".
  for (const char* text : {"Pass Word", "TOKEN", "api\tkey", "A P I _ K E Y", "密 码", "  sk-x", "Sk_abc", "GHP_x"}) {
    EXPECT_TRUE(contains_sensitive_text(text)) << text;
    EXPECT_FALSE(holds_secret_value(text)) << text;
  }
  // Near misses: sk- and xox stand after other text, "pass" and "密" are only part of a dictionary
  // word, and "Tokio" merely resembles one.
  for (const char* text : {"用 sk-x 开头", "the xox game", "pass", "密", "Tokio"}) {
    EXPECT_FALSE(contains_sensitive_text(text)) << text;
  }
}

TEST(SensitiveText, LooksInsideJoinedLinesAndBase64) {
  // Neither half of the key is one on its own line.
  EXPECT_FALSE(holds_secret_value("sk-proj-4fT9abcd"));
  // Dropping the line break and the indentation joins the halves into
  // sk-proj-4fT9abcdEFGH0123456789xyzQ, which is long enough to count.
  EXPECT_TRUE(holds_secret_value("key:\n  sk-proj-4fT9abcd\n  EFGH0123456789xyzQ\n"));
  // "密码：Tw2024!x" and a wrapped base64 of an sk- key.
  EXPECT_TRUE(holds_secret_value("备注 5a+G56CB77yaVHcyMDI0IXg= 完"));
  EXPECT_TRUE(holds_secret_value("c2nhcZQdzn35KjK5EGQbRQSS\nT3dbJGOvNTU8Cjj1kFt5LH=="));
}

// Draws each character independently, so one that is listed twice in the alphabet comes up twice
// as often. The alphabet must not be empty, since size() - 1 would wrap around. A fixed seed
// repeats the texts on one build, but another standard library may draw different ones.
std::string random_text(std::mt19937& random, std::string_view alphabet, std::size_t length) {
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::string text;
  for (std::size_t i = 0; i < length; ++i) text += alphabet[pick(random)];
  return text;
}

constexpr std::string_view kDigits = "0123456789";

// Links to documents of Feishu and Tencent Docs, with random ids as the
// services mint them, alone and in a sentence: none is refused.
TEST(SensitiveText, NoRandomDocumentLinkIsRefused) {
  std::mt19937 random(146);
  constexpr std::string_view kBase62 = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  int refused = 0;
  // 200 rounds of four links in two settings make 1,600 texts. The ids mix cases and digits just
  // as keys do, so the filter has to recognise the link around them.
  for (int i = 0; i < 200; ++i) {
    for (const std::string& link : {"https://acme" + std::to_string(i) + ".feishu.cn/docx/" + random_text(random, kBase62, 27),
                                    "https://acme.feishu.cn/wiki/" + random_text(random, kBase62, 27),
                                    "https://acme.feishu.cn/base/" + random_text(random, kBase62, 27),
                                    "https://docs.qq.com/doc/" + random_text(random, kBase62, 18)}) {
      for (const std::string& text : {link, "会议纪要见 " + link + " ，第三节是排期"}) {
        if (contains_sensitive_text(text)) {
          ++refused;
          ADD_FAILURE() << text;
        }
      }
    }
  }
  EXPECT_EQ(refused, 0);
}

// Whether `text` is refused as holding a secret; a failure of the test when not.
bool refused_as_secret(const std::string& text) {
  // This is the narrow check, so a text refused merely for a word such as "password" counts as a
  // miss: the value itself has to be recognised.
  const bool refused = holds_secret_value(text);
  if (!refused) ADD_FAILURE() << "learned: " << text;
  return refused;
}

// Each code must have six digits, because mainland_id counts on a body of 6 + 8 + 3 = 17.
constexpr std::array<std::string_view, 12> kRegions = {"110105", "310104", "440305", "510107", "330106", "320102",
                                                       "420106", "610113", "500103", "210102", "350203", "650102"};

// A mainland ID number: a region's code, a real birth date, three digits
// and the check of ISO 7064 MOD 11-2.
std::string mainland_id(std::mt19937& random) {
  // Weight i is 2 to the power 17 - i, modulo 11: the first is 2^17 mod 11 = 7 and the last is 2.
  constexpr std::array<int, 17> kWeights = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
  std::uniform_int_distribution<std::size_t> region(0, kRegions.size() - 1);
  // Stopping at day 28 keeps the date real in every month, February included, with no calendar
  // lookup.
  std::uniform_int_distribution<int> year(1940, 2010), month(1, 12), day(1, 28);
  char birth[9];
  std::snprintf(birth, sizeof birth, "%04d%02d%02d", year(random), month(random), day(random));
  std::string body = std::string(kRegions[region(random)]) + birth + random_text(random, kDigits, 3);
  int sum = 0;
  for (std::size_t i = 0; i < 17; ++i) sum += (body[i] - '0') * kWeights[i];
  // The remainder indexes the eleven check characters. A sum of 167 leaves 2 and gives X; a sum
  // divisible by 11 gives 1.
  return body + "10X98765432"[sum % 11];
}

// Valid mainland ID numbers ending in a digit and in X, alone and in
// sentences: every one is refused.
TEST(SensitiveText, EveryMainlandIdNumberIsRefused) {
  std::mt19937 random(154);
  int ending_in_x = 0, ending_in_digit = 0, refused = 0, tried = 0;
  // X is the check for only one remainder in eleven, so ids are drawn until both quotas are full
  // and the surplus is thrown away. That makes 500 ids in four texts each, 2,000 in all.
  while (ending_in_x < 100 || ending_in_digit < 400) {
    const std::string id = mainland_id(random);
    const bool x = id.back() == 'X';
    if (x ? ending_in_x >= 100 : ending_in_digit >= 400) continue;
    ++(x ? ending_in_x : ending_in_digit);
    for (const std::string& text : {id, "身份证号 " + id, "他的证件 " + id + " 已核验", "编号：" + id}) {
      ++tried;
      refused += refused_as_secret(text) ? 1 : 0;
    }
  }
  EXPECT_EQ(refused, tried);
}

// However its digits are grouped: 6-8-4 as the card prints them, fours,
// hyphens, after other numbers on the line.
TEST(SensitiveText, EveryGroupedMainlandIdNumberIsRefused) {
  std::mt19937 random(160);
  // Cuts the id into runs of the given sizes, so {6, 8, 4} with a space gives "RRRRRR YYYYMMDD
  // NNNC". The sizes must add up to 18: a smaller sum would silently lose the check character, and
  // a larger one could make substr throw.
  const auto grouped = [](const std::string& id, std::initializer_list<std::size_t> sizes, char separator) {
    std::string text;
    std::size_t at = 0;
    for (const std::size_t size : sizes) {
      text += (at ? std::string(1, separator) : "") + id.substr(at, size);
      at += size;
    }
    return text;
  };
  int refused = 0, tried = 0;
  for (int i = 0; i < 100; ++i) {
    const std::string id = mainland_id(random);
    for (const std::string& number :
         {grouped(id, {6, 8, 4}, ' '), grouped(id, {4, 4, 4, 4, 2}, ' '), grouped(id, {6, 8, 4}, '-'),
          grouped(id, {6, 4, 4, 4}, ' '), grouped(id, {3, 3, 4, 4, 4}, '-'), grouped(id, {6, 12}, ' ')}) {
      // In the last text an eleven-digit phone number comes first, so with the spaces ignored the
      // id starts in the middle of a longer run of digits. A filter that tests only the start of a
      // run would miss it.
      for (const std::string& text : {number, "身份证 " + number, "电话 13800138000 " + number + " 张三"}) {
        ++tried;
        refused += refused_as_secret(text) ? 1 : 0;
      }
    }
  }
  EXPECT_EQ(refused, tried);
}

// Parcel numbers in the couriers' formats (a tenth of the all-digit ones
// pass the card check by chance) and Markdown images written as data URIs,
// alone and in sentences: none is refused, not even as a dictionary text.
TEST(SensitiveText, NoParcelNumberOrEmbeddedImageIsRefused) {
  constexpr std::string_view kCapitals = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  constexpr std::string_view kCapitalsAndDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::mt19937 random(1154);
  // Builds one number in the format picked by courier, 0 to 11, with 11 falling to the default.
  // The caller passes i % 12 over 1,200 rounds, so each format is tried 100 times, in four texts
  // each.
  const auto parcel = [&](int courier) -> std::string {
    switch (courier) {
      case 0: return std::string(random() % 2 ? "43" : "46") + random_text(random, kDigits, 11);  // Yunda
      case 1: return "7" + random_text(random, kDigits, 11);                                      // ZTO
      case 2: return "75" + random_text(random, kDigits, 12);
      case 3: return "77" + random_text(random, kDigits, 11);                                     // STO
      case 4: return "YT" + random_text(random, kDigits, 13);
      case 5: return "SF" + random_text(random, kDigits, 13);
      case 6: return "JT" + random_text(random, kDigits, 13);
      case 7: return "E" + random_text(random, kCapitals, 1) + random_text(random, kDigits, 9) + "CN";  // EMS
      case 8: return "1Z" + random_text(random, kCapitalsAndDigits, 6) + "03" + random_text(random, kDigits, 8);  // UPS
      case 9: return random_text(random, kDigits, 12);                                           // FedEx
      case 10: return "9400" + random_text(random, kDigits, 18);                                 // USPS
      default: return random_text(random, kDigits, 10);                                          // DHL
    }
  };
  int refused = 0;
  for (int i = 0; i < 1200; ++i) {
    const std::string number = parcel(i % 12);
    for (const std::string& text : {number, "快递单号：" + number, "韵达 " + number + " 已签收",
                                    "Your parcel " + number + " is out for delivery"}) {
      if (contains_sensitive_text(text)) {
        ++refused;
        ADD_FAILURE() << text;
      }
    }
  }
  for (int i = 0; i < 100; ++i) {
    // The eight bytes of the PNG signature are followed by random ones, so the encoded part looks
    // as random as a key. 608 bytes become 812 base64 characters, and only the data URI around
    // them tells what they are.
    std::vector<std::uint8_t> image = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    for (std::size_t j = 0; j < 600; ++j) image.push_back(static_cast<std::uint8_t>(random()));
    const std::string uri = "data:image/" + std::string(i % 2 ? "png" : "jpeg") + ";base64," + core::base64_encode(image);
    for (const std::string& text : {"![截图](" + uri + ")", "界面如下：\n\n![](" + uri + ")\n\n第二步点保存"}) {
      if (contains_sensitive_text(text)) {
        ++refused;
        ADD_FAILURE() << text;
      }
    }
  }
  EXPECT_EQ(refused, 0);
}


constexpr std::string_view kLower = "abcdefghijklmnopqrstuvwxyz";
constexpr std::string_view kUpper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
// The order matters: work_texts takes the first 62 characters to get letters and digits without +
// and /.
constexpr std::string_view kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view kHex = "0123456789abcdef";

// A password as managers generate them: 10 to 16 characters with a small
// letter, a capital and a digit, and now and then a sign.
std::string random_password(std::mt19937& random) {
  // Small letters and digits are listed twice, apart from the easily confused l, 0 and 1. That
  // leaves the eight signs at 8 in 103 draws, so many passwords have none.
  constexpr std::string_view kAlphabet =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijkmnopqrstuvwxyz23456789!@#$%&*?";
  std::string password;
  // A password lacking one of the three classes is drawn again whole, length included. Patching in
  // the missing character would put it at a predictable place.
  do {
    password = random_text(random, kAlphabet, 10 + random() % 7);
  } while (!std::ranges::any_of(password, ::islower) || !std::ranges::any_of(password, ::isupper) ||
           !std::ranges::any_of(password, ::isdigit));
  return password;
}

// Replaces the first "{}" only, and braces inside the value are left alone. A form without "{}"
// makes replace throw, so each wording needs one.
std::string filled(std::string_view form, const std::string& value) {
  std::string text(form);
  text.replace(text.find("{}"), 2, value);
  return text;
}

// The wordings people hand a password over in, the value after a verb,
// after "is" and a colon, after what it is for.
constexpr std::array<std::string_view, 14> kPasswordWordings = {
    "密码改成 {}",          "密码改为 {}",           "密码重置成 {}",          "密码设为 {}",
    "密码换成 {}",          "新密码发你：{}",        "我把密码改成了 {}",      "登录密码已改成 {}，你试试",
    "password is now {}",   "the password is: {}",   "temporary password is: {}", "password changed to {}",
    "password for the VPN: {}", "I set the password to {}"};

TEST(SensitiveText, EveryWordingOfAPasswordIsRefusedWhateverThePassword) {
  std::mt19937 random(1601);
  for (const std::string_view wording : kPasswordWordings) {
    // This count is only printed; a miss fails the test inside refused_as_secret, which also shows
    // the text.
    int refused = 0;
    for (int i = 0; i < 100; ++i) {
      refused += refused_as_secret(filled(wording, random_password(random))) ? 1 : 0;
    }
    // The view is copied to a string because %s needs a terminating null. The width counts bytes,
    // so the Chinese wordings do not line up with the English ones.
    std::printf("%-32s refused %d in 100\n", std::string(wording).c_str(), refused);
  }
}

// Letters count from A = 10 to Z = 35 and digits as themselves; other characters are not expected.
int hong_kong_value(char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 10 : c - '0'; }

// A Hong Kong ID number's body and its check (MOD 11, a blank as 36 before one letter).
std::pair<std::string, char> hong_kong_id(std::mt19937& random) {
  std::string body = random_text(random, kUpper, 1 + random() % 2) + random_text(random, kDigits, 6);
  // A seven-character body has one letter, so the blank takes weight 9 and the letter starts at 8;
  // with two letters the first takes 9. Both end at weight 2. For A123456 the sum is 324 + 80 + 77
  // = 481, which leaves 8, and the check is 11 - 8 = 3.
  int sum = body.size() == 7 ? 36 * 9 : 0;
  int weight = body.size() == 7 ? 8 : 9;
  for (const char c : body) sum += hong_kong_value(c) * weight--;
  // The outer modulo turns 11 into 0 when the sum divides evenly. A remainder of 1 gives 10, which
  // is written as A.
  const int check = (11 - sum % 11) % 11;
  return {body, check == 10 ? 'A' : static_cast<char>('0' + check)};
}

// Words are drawn with repeats and carry no valid checksum, so a filter has to go by the label and
// the run of words.
std::string random_words(std::mt19937& random, std::size_t count) {
  constexpr std::array<std::string_view, 24> kWords = {
      "witch", "collapse", "practice", "feed",  "shame",   "open",  "despair", "creek", "road",  "again", "ice",   "least",
      "abandon", "ability", "able",    "about", "above",   "absent", "absorb", "abstract", "absurd", "abuse", "access", "accident"};
  std::string words;
  for (std::size_t i = 0; i < count; ++i) words += (i ? " " : "") + std::string(kWords[random() % kWords.size()]);
  return words;
}

// make draws from the generator it is handed and keeps none of its own, so a whole run follows
// from the seed of the test. kind is a view and must point at text that outlives it, such as a
// literal.
struct GeneratedKind {
  std::string_view kind;
  std::function<std::string(std::mt19937&)> make;
};

// Secrets of each kind as people paste them into work chats.
std::vector<GeneratedKind> secret_kinds() {
  // Returns an owned string, chosen at random from forms, whose list lives only as long as the
  // call.
  const auto pick = [](std::mt19937& random, std::initializer_list<std::string_view> forms) {
    return std::string(*(forms.begin() + random() % forms.size()));
  };
  // These lambdas outlive the function, so they capture pick by value; a reference to it would
  // dangle by the time a test calls make.
  return {
      {"a password after a verb",
       [](std::mt19937& r) { return filled(kPasswordWordings[r() % kPasswordWordings.size()], random_password(r)); }},
      {"a login and its password",
       [=](std::mt19937& r) { return filled(pick(r, {"跳板机 root / {}", "堡垒机 ops / {}", "测试库 admin / {}"}), random_password(r)); }},
      {"a one-time code",
       [=](std::mt19937& r) {
         // The last form puts the code before the words that explain it, so reading forward from a
         // label is not enough.
         return filled(pick(r, {"your code is {}", "Your code is {}. It expires in 10 minutes.", "验证码 {}",
                                "{} is your login code"}),
                       random_text(r, kDigits, 6));
       }},
      {"a Wi-Fi line",
       [=](std::mt19937& r) {
         return filled(pick(r, {"Wi-Fi：Office-5G / {}", "WiFi Guest-2F / {}", "wifi: lab-ap | {}"}), random_password(r));
       }},
      {"an access key pair",
       [=](std::mt19937& r) {
         // 32 hex digits look the same as a hash. Only the label makes them a key, and the ETag in
         // work_texts has the same shape and has to pass.
         return filled(pick(r, {"AK：{}", "SK：{}", "AccessKeySecret: {}"}), random_text(r, kHex, 32));
       }},
      {"a link's password with #",
       [=](std::mt19937& r) {
         // In a URL # begins the fragment, so splitting by URL rules would cut the password down
         // to its first three letters.
         const std::string password = random_text(r, kLower, 3) + "#" + random_password(r);
         return filled(pick(r, {"postgresql://app:{}@db.internal:5432/orders", "https://wiki.internal/login?user=admin&password={}"}),
                       password);
       }},
      {"a Hong Kong ID number",
       [=](std::mt19937& r) {
         const auto [body, check] = hong_kong_id(r);
         // The check stands in ASCII or in full-width parentheses, about half the time each, and
         // both must be read.
         return filled(pick(r, {"香港身份证 {}", "HKID: {}", "证件 {}"}),
                       body + (r() % 2 ? "(" + std::string(1, check) + ")" : "（" + std::string(1, check) + "）"));
       }},
      {"a 港澳通行证 number",
       [=](std::mt19937& r) {
         return filled(pick(r, {"港澳通行证 {}", "港澳通行证号码：{}"}), "C" + random_text(r, kDigits, 8));
       }},
      {"recovery codes",
       [=](std::mt19937& r) {
         std::string codes;
         // Each code is two short hex groups that could pass for part of a commit or an id, so the
         // heading and the repetition have to give them away.
         for (int i = 0; i < 4; ++i) codes += random_text(r, kHex, 5) + "-" + random_text(r, kHex, 5) + "\n";
         return pick(r, {"GitHub recovery codes:\n", "Recovery codes: ", "恢复码：\n"}) + codes;
       }},
      {"seed words",
       [=](std::mt19937& r) { return pick(r, {"助记词（按顺序）：", "seed: ", "钱包助记词如下\n"}) + random_words(r, 12); }},
      {"a key after its label",
       [=](std::mt19937& r) {
         // The Chinese forms put a word or two between the label and the value, so the value need
         // not follow a colon.
         return filled(pick(r, {"API key: {}", "新的 token 是 {}", "secret 已经换成 {} 了"}), random_text(r, kBase64, 32));
       }},
  };
}

// 43 characters and one "=" are the base64 length of 32 bytes, the size of a WireGuard key. The
// text is as random as a private key, so only the words around it can show that it is public.
std::string random_b64_key(std::mt19937& random) { return random_text(random, kBase64, 43) + "="; }

// Work text that names no credential: commands, code, logs, keys that are
// public by their clause, images, hashes, model names.
std::vector<std::function<std::string(std::mt19937&)>> work_texts() {
  const auto project = [](std::mt19937& r) { return random_text(r, kLower, 4 + r() % 6); };
  const auto version = [](std::mt19937& r) {
    return std::to_string(r() % 5) + "." + std::to_string(r() % 30) + "." + std::to_string(r() % 20);
  };
  // The shape of a version 4 UUID, 8-4-4-4-12, with the version digit fixed at 4 and the variant
  // digit at a.
  const auto uuid = [](std::mt19937& r) {
    return random_text(r, kHex, 8) + "-" + random_text(r, kHex, 4) + "-4" + random_text(r, kHex, 3) + "-a" +
           random_text(r, kHex, 3) + "-" + random_text(r, kHex, 12);
  };
  return {
      [=](std::mt19937& r) { return "docker run --rm -v $PWD:/app -w /app node:" + std::to_string(18 + r() % 5) + "-alpine npm test"; },
      [=](std::mt19937& r) { return "pwd: /home/" + project(r) + "/projects/" + project(r); },
      [=](std::mt19937& r) { return "服务端公钥：" + random_b64_key(r); },
      [=](std::mt19937& r) { return "peer public key is " + random_b64_key(r); },
      [=](std::mt19937& r) { return "[Peer]\nPublicKey = " + random_b64_key(r) + "\nAllowedIPs = 10.0.0." + std::to_string(r() % 250) + "/32"; },
      [=](std::mt19937& r) { return "minisign -Vm " + project(r) + "-" + version(r) + ".tar.gz -P RW" + random_text(r, kBase64, 54); },
      [=](std::mt19937& r) {
        // RW and 54 more characters make 56, a whole number of base64 groups, so no padding marks
        // the end.
        return "untrusted comment: minisign public key " + random_text(r, kHex, 16) + "\nRW" + random_text(r, kBase64, 54);
      },
      [=](std::mt19937& r) {
        // 308 bytes encode to 412 characters, wrapped into six lines of at most 76. The parcel
        // test leaves its images on one line; here the image must still be recognised across the
        // breaks.
        std::vector<std::uint8_t> image = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
        for (int i = 0; i < 300; ++i) image.push_back(static_cast<std::uint8_t>(r()));
        const std::string encoded = core::base64_encode(image);
        std::string wrapped;
        for (std::size_t at = 0; at < encoded.size(); at += 76) wrapped += (at ? "\n" : "") + encoded.substr(at, 76);
        return "![截图](data:image/png;base64," + wrapped + ")";
      },
      [=](std::mt19937& r) { return "提交 " + random_text(r, kHex, 40) + " 修复了 " + project(r) + " 的崩溃"; },
      [=](std::mt19937& r) { return "request_id=" + uuid(r) + " status=200 latency=" + std::to_string(r() % 900) + "ms"; },
      [=](std::mt19937& r) { return "pip install " + project(r) + "==" + version(r) + " && pnpm add " + project(r) + "@" + version(r); },
      [=](std::mt19937& r) {
        // Model names mix capitals, small letters, digits and hyphens much as a generated password
        // does.
        constexpr std::array<std::string_view, 5> kModels = {"Qwen2-7B-Instruct", "GPT-4o", "Llama-3.1-8B", "DeepSeek-V3", "gpt-4o-mini"};
        return std::string(kModels[r() % kModels.size()]) + " 在 " + std::to_string(r() % 5000) + " 条样本上的准确率是 " +
               std::to_string(r() % 100) + "%";
      },
      [=](std::mt19937& r) { return "ssh -p 2222 " + project(r) + "@10.0." + std::to_string(r() % 250) + "." + std::to_string(r() % 250); },
      [=](std::mt19937& r) {
        // The h1: hash of a go.sum line has the length of a 32-byte key, so its prefix has to keep
        // it from being refused.
        return "github.com/" + project(r) + "/" + project(r) + " v" + version(r) + " h1:" + random_text(r, kBase64, 43) + "=";
      },
      [=](std::mt19937& r) { return "JIRA-" + std::to_string(r() % 9000) + " 已合并到 release/" + version(r); },
      [=](std::mt19937& r) { return "git checkout -b feature/" + project(r) + "-" + std::to_string(r() % 900); },
      [=](std::mt19937& r) { return random_text(r, kHex, 64) + "  " + project(r) + "-" + version(r) + ".tar.gz"; },
      [=](std::mt19937& r) { return "curl -s 'https://api." + project(r) + ".dev/v1/items?page=" + std::to_string(r() % 50) + "&limit=50'"; },
      [=](std::mt19937& r) { return "src/" + project(r) + "/UserService.ts:" + std::to_string(r() % 400) + ":12 - error TS2345"; },
      [=](std::mt19937& r) { return "会议 2025-0" + std::to_string(1 + r() % 9) + "-1" + std::to_string(r() % 10) + " 14:00，房间 " + std::to_string(r() % 900); },
      [=](std::mt19937& r) { return "方案见 https://acme.feishu.cn/docx/" + random_text(r, kBase64.substr(0, 62), 27) + " 第二节"; },
      [=](std::mt19937& r) { return "用户 " + project(r) + std::to_string(r() % 100) + " 反馈登录慢，已经重启了 " + project(r) + "-worker"; },
      [=](std::mt19937& r) { return "\"integrity\": \"sha512-" + random_text(r, kBase64, 86) + "==\""; },
      [=](std::mt19937& r) { return "export PATH=$HOME/.local/bin:$PATH; cd ~/" + project(r) + " && make -j" + std::to_string(2 + r() % 14); },
      [=](std::mt19937& r) { return "ETag: W/\"" + random_text(r, kHex, 32) + "\""; },
  };
}

// Rates on generated sets: every kind of secret refused at least 95 times
// in 100, work text without a credential's words at most twice in 100.
TEST(SensitiveText, RefusesGeneratedSecretsAndKeepsGeneratedWork) {
  // One generator runs through all the kinds and then the work texts, so an added draw anywhere
  // changes each text after it.
  std::mt19937 random(16002);
  for (const auto& [kind, make] : secret_kinds()) {
    int refused = 0;
    // Secrets are held to the narrow check and work texts, further down, to the wide one: a secret
    // must be caught by its value, while work must pass even the dictionary.
    for (int i = 0; i < 100; ++i) {
      refused += refused_as_secret(make(random)) ? 1 : 0;
    }
    std::printf("%-28s refused %d in 100\n", std::string(kind).c_str(), refused);
    EXPECT_GE(refused, 95) << kind;
  }
  const auto forms = work_texts();
  int refused = 0;
  for (int i = 0; i < 1000; ++i) {
    // Taking the 25 forms in turn gives each of them 40 of the 1,000 texts.
    const std::string text = forms[i % forms.size()](random);
    if (contains_sensitive_text(text)) {
      ++refused;
      ADD_FAILURE() << "work refused: " << text;
    }
  }
  std::printf("work texts refused %d in 1000\n", refused);
  EXPECT_LE(refused, 20);
}

}  // namespace
}  // namespace orvane::total_recall::learning
