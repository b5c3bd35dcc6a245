/*
 * Judges a single value or run of characters by its shape alone, with pure functions whose only
 * shared data are constant tables and two patterns compiled on first use. One group of tests
 * recognises harmless text: placeholders, descriptive words, code references, paths and names. The
 * other recognises likely secrets: keys, random runs, card numbers and mainland ID numbers. Each
 * test runs its cheap checks on length and alphabet before arithmetic that relies on them, and
 * most are independent, though a rooted path is settled by the name test. Character tests are
 * ASCII only.
 */
#include "total_recall/learning/secret_values.h"

#include <re2/re2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace orvane::total_recall::learning::secret_values {

namespace {

// Plain range comparisons, so a byte of a multi-byte UTF-8 character is neither digit nor letter,
// whatever the locale or the signedness of char.
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_letter(char c) { return is_upper(c) || is_lower(c); }
bool is_alnum(char c) { return is_digit(c) || is_letter(c); }

std::string ascii_lower(std::string_view text) {
  std::string lower(text);
  std::ranges::transform(lower, lower.begin(), [](char c) { return is_upper(c) ? static_cast<char>(c + 32) : c; });
  return lower;
}

// Words documents and templates write where a value belongs.
constexpr std::array<std::string_view, 24> kPlaceholderWords = {
    "changeme", "change_me", "change-me", "password", "passwd",   "secret",  "token",    "apikey",
    "api_key",  "example",   "sample",    "placeholder", "redacted", "hidden", "masked", "dummy",
    "todo",     "tbd",       "none",      "null",     "empty",    "xxx",     "mypassword", "yourpassword"};

// Words that say something of a value, and type names of code.
constexpr std::array<std::string_view, 92> kDescriptiveWords = {
    "required", "optional",  "mandatory", "incorrect", "wrong",   "invalid", "expired",  "correct",
    "valid",    "empty",     "missing",   "weak",      "strong",  "reset",   "changed",  "set",
    "unset",    "stored",    "saved",     "hashed",    "encrypted", "salted", "hidden",  "shown",
    "masked",   "sent",      "needed",    "too",       "not",     "the",     "a",        "an",
    "at",       "in",        "on",        "of",        "for",     "to",      "and",      "or",
    "now",      "still",     "also",      "only",      "never",   "always",  "being",    "same",
    "different", "string",   "str",       "number",    "int",     "integer", "bool",     "boolean",
    "text",     "varchar",   "bytes",     "object",    "true",    "false",   "undefined", "nil",
    "secure",   "insecure",  "safe",      "unsafe",    "good",    "bad",     "long",     "short",
    "fine",     "ok",        "okay",      "unique",    "random",  "complex", "simple",   "easy",
    "important", "sensitive", "private",  "public",    "known",   "unknown", "shared",   "temporary",
    "ready",    "done",      "available", "unchanged"};

// Letters a template repeats where a value goes: "xxxx-xxxx", "******", "•••".
bool is_masked(std::string_view value) {
  // An empty value would pass this all_of, so is_placeholder tests for emptiness itself. The
  // bullet takes three bytes in UTF-8 and cannot join the one-byte set; a value that merely starts
  // with one counts as masked.
  return std::ranges::all_of(value, [](char c) { return std::string_view("xX*#._-").find(c) != std::string_view::npos; }) ||
         value.find("\xE2\x80\xA2") == 0;  // "•"
}

// Walks from the last digit, doubling every second one and subtracting 9 from a two-digit result,
// which equals adding its digits: 8 becomes 16, then 7. For "4111111111111111" the undoubled ones
// give 8, the doubled ones 14 and the doubled 4 gives 8; the total of 30 passes. The input must be
// digits only, and an empty one passes, so the range test has to come first.
bool passes_luhn(std::string_view digits) {
  int sum = 0;
  bool twice = false;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    int digit = *it - '0';
    if (twice && (digit *= 2) > 9) digit -= 9;
    sum += digit;
    twice = !twice;
  }
  return sum % 10 == 0;
}

// One issuer's range of leading digits (compared on their length) and its lengths.
struct CardRange {
  // Both bounds of a row need the same number of digits, because the lead is cut to the length of
  // this one and then compared with both.
  std::string_view low;
  std::string_view high;
  std::size_t shortest;
  std::size_t longest;
};

constexpr std::array<CardRange, 12> kCardRanges = {{
    {"4", "4", 16, 19},          // Visa (its 13-digit numbers are long retired)
    {"51", "55", 16, 16},        // Mastercard
    {"2221", "2720", 16, 16},    // Mastercard's 2-series
    {"34", "34", 15, 15},        // American Express
    {"37", "37", 15, 15},
    {"6011", "6011", 16, 19},    // Discover
    {"644", "649", 16, 19},
    {"65", "65", 16, 19},
    {"62", "62", 16, 19},        // UnionPay
    {"3528", "3589", 16, 19},    // JCB
    {"300", "305", 14, 19},      // Diners Club
    {"36", "36", 14, 19},
}};

bool in_issuer_range(std::string_view digits) {
  return std::ranges::any_of(kCardRanges, [&](const CardRange& range) {
    if (digits.size() < range.shortest || digits.size() > range.longest) return false;
    const std::string_view lead = digits.substr(0, range.low.size());
    // Between strings of equal length, text order is numeric order: "2500" lies between "2221" and
    // "2720" without being converted.
    return lead >= range.low && lead <= range.high;
  });
}

// The digit groups as cards print them: none, fours (the last maybe shorter),
// or 4-6-5 and 4-6-4.
bool grouped_as_card(const std::vector<std::size_t>& groups) {
  if (groups.size() == 1) return true;
  if (groups == std::vector<std::size_t>{4, 6, 5} || groups == std::vector<std::size_t>{4, 6, 4}) return true;
  for (std::size_t i = 0; i + 1 < groups.size(); ++i) {
    // A leading or doubled separator leaves a group of 0 and fails here; a trailing one fails the
    // check of the last group below. A 19-digit number in groups of 4-4-4-4-3 passes both.
    if (groups[i] != 4) return false;
  }
  return groups.back() >= 1 && groups.back() <= 4;
}

bool is_leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

bool is_date(int year, int month, int day) {
  constexpr std::array<int, 12> kDays = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1900 || year > 2099 || month < 1 || month > 12 || day < 1) return false;
  // The table gives February 29 days so that the 30th fails by the table alone; the 29th is
  // settled here by the year. 1900 is no leap year, 2000 is one.
  if (month == 2 && day == 29) return is_leap(year);
  return day <= kDays[static_cast<std::size_t>(month - 1)];
}

// Does no checking of its own: the caller must have made sure that the span lies inside the text
// and holds digits only.
int number_at(std::string_view digits, std::size_t at, std::size_t length) {
  int value = 0;
  for (std::size_t i = at; i < at + length; ++i) value = value * 10 + (digits[i] - '0');
  return value;
}

// One part of a name: a word or an acronym, in camel humps ("GitHub",
// "JSONParser"); a number; a word with a digit or two ("Qwen2", "arm64"); a
// size or a count with its unit ("7B", "16GB"); a short code ("x86",
// "H100"); dimensions ("120x40").
const RE2& name_part() {
  // The two literals form one alternation, joined by the "|" that ends the first. Matched against
  // a whole part, it refuses letters and digits that keep alternating, such as "a1b2", and humps
  // with a single small letter after the capital, such as "aBcD".
  static const RE2 pattern(
      R"((?:[A-Z]+|[A-Z]?[a-z]+)(?:[A-Z][a-z]{2,}|[A-Z]+)*|[0-9]+|[A-Z]?[a-z]+[0-9]{1,2}|[A-Z]{1,4}[0-9]{1,4}|)"
      R"([0-9]{1,4}[A-Za-z]{1,3}|[a-z]{1,3}[0-9]{1,3}|[vV][0-9]+|[0-9]+x[0-9]+)");
  return pattern;
}

// The domain needs at least one dot, so "dev@localhost" is no address here.
const RE2& email_address() {
  static const RE2 pattern(R"([A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(?:\.[A-Za-z0-9-]+)+)");
  return pattern;
}

// Words keep fewer than five consonants together ("PostgreSQL" four); what
// a password generator strings together often does not ("qmhnqv").
bool pronounceable(std::string_view part) {
  std::size_t run = 0;
  for (const char c : part) {
    // "y" counts as a vowel, and a digit ends a run just as a vowel does. "qmhnqv" is refused at
    // its fifth letter.
    const bool consonant = is_letter(c) && std::string_view("aeiouyAEIOUY").find(c) == std::string_view::npos;
    run = consonant ? run + 1 : 0;
    if (run >= 5) return false;
  }
  return true;
}

// "@" is left out, and no name part may contain it, so a value with "@" reads as a name only when
// it is a full mail address.
constexpr std::string_view kNameJoiners = "-_./:+=<>~,";

}  // namespace

bool is_path(std::string_view value) {
  // A root's first folder is a name ("/home", "/Users"); base64 may start with "/" too.
  if (value.starts_with('/')) {
    // For "/home/dev" the second slash is at 5, so four characters are taken: "home". Without a
    // second slash the length is huge and substr stops at the end. Only this first folder is
    // judged, and "/" alone, with an empty one, is a path.
    const std::string_view folder = value.substr(1, value.find('/', 1) - 1);
    return folder.empty() || reads_as_name(folder);
  }
  return value.starts_with("~/") || value.starts_with("./") || value.starts_with("../") ||
         (value.size() > 2 && is_letter(value[0]) && value[1] == ':' && (value[2] == '\\' || value[2] == '/'));
}

bool reads_as_name(std::string_view value) {
  if (RE2::FullMatch(value, email_address())) return true;
  std::size_t parts = 0;
  for (std::size_t start = 0; start < value.size();) {
    const std::size_t end = std::min(value.find_first_of(kNameJoiners, start), value.size());
    const std::string_view part = value.substr(start, end - start);
    start = end + 1;
    // Neighbouring joiners leave empty parts, which neither count nor disqualify: "numpy==1.26.4"
    // has four parts.
    if (part.empty()) continue;
    if (!RE2::FullMatch(part, name_part()) || !pronounceable(part)) return false;
    ++parts;
  }
  return parts > 1 || (parts == 1 && !std::ranges::all_of(value, is_digit));
}

bool is_placeholder(std::string_view value) {
  if (value.empty() || is_masked(value)) return true;
  if (value.starts_with("${") || value.starts_with("{{") || value.starts_with("$(") || value.starts_with("%(") ||
      value == "%s" || (value.starts_with('<') && value.ends_with('>')))
    return true;
  // Capitals, digits and underscores only, so a value such as "$ecret" is not taken for a
  // variable.
  if (value.size() > 1 && value[0] == '$' &&
      std::all_of(value.begin() + 1, value.end(), [](char c) { return is_upper(c) || is_digit(c) || c == '_'; }))
    return true;  // $DB_PASSWORD
  const std::string lower = ascii_lower(value);
  if (lower.starts_with("your_") || lower.starts_with("your-") || lower.starts_with("process.env.") ||
      lower.starts_with("os.environ") || lower.starts_with("os.getenv"))
    return true;
  // The whole value must equal a listed word: "Password" is a placeholder, "password1" is not.
  return std::ranges::find(kPlaceholderWords, lower) != kPlaceholderWords.end();
}

bool is_descriptive_word(std::string_view value) {
  return std::ranges::find(kDescriptiveWords, ascii_lower(value)) != kDescriptiveWords.end();
}

bool is_code_reference(std::string_view value) {
  // One bracket anywhere is enough, without looking at what surrounds it.
  if (value.find_first_of("([") != std::string_view::npos) return true;
  // Names joined by dots, each starting with a letter: members and modules.
  std::size_t names = 0;
  // Running to start == size lets a trailing dot produce an empty last name, which is refused:
  // "a." is no reference. "3.14" fails on its leading digit, and a single name fails the count of
  // two at the end.
  for (std::size_t start = 0; start <= value.size(); ++names) {
    const std::size_t end = std::min(value.find('.', start), value.size());
    const std::string_view name = value.substr(start, end - start);
    if (name.empty() || !(is_letter(name[0]) || name[0] == '_' || name[0] == '$') ||
        !std::ranges::all_of(name, [](char c) { return is_alnum(c) || c == '_' || c == '$'; }))
      return false;
    start = end + 1;
  }
  return names >= 2;
}

bool looks_like_key(std::string_view value) {
  const auto key_char = [](char c) { return is_alnum(c) || std::string_view("+/=_-").find(c) != std::string_view::npos; };
  // Needing both a digit and a letter keeps out long plain words and long plain numbers.
  return value.size() >= 16 && std::ranges::all_of(value, key_char) && std::ranges::any_of(value, is_digit) &&
         std::ranges::any_of(value, is_letter);
}

bool looks_random(std::string_view run) {
  std::string kept;
  std::ranges::copy_if(run, std::back_inserter(kept), is_alnum);
  // Asking for both letter cases already excludes hex digests and UUIDs written in one case.
  if (kept.size() < 28 || std::ranges::count_if(kept, is_digit) < 2 || !std::ranges::any_of(kept, is_upper) ||
      !std::ranges::any_of(kept, is_lower))
    return false;
  const auto kind = [](char c) { return is_digit(c) ? 0 : is_upper(c) ? 1 : 2; };
  std::size_t switches = 0;
  for (std::size_t i = 1; i < kept.size(); ++i) switches += kind(kept[i]) != kind(kept[i - 1]) ? 1 : 0;
  // 28 characters have 27 neighbouring pairs, so at least 11 must change kind (0.4 × 27 = 10.8).
  // Camel-case words change too seldom.
  if (static_cast<double>(switches) < 0.4 * static_cast<double>(kept.size() - 1)) return false;
  std::array<std::size_t, 128> counts{};
  // The index stays below 128 because kept holds ASCII letters and digits only.
  for (const char c : kept) ++counts[static_cast<unsigned char>(c)];
  double entropy = 0;
  for (const std::size_t count : counts) {
    // log2(0) is minus infinity, and multiplied by a zero share it would turn the sum into NaN.
    if (count == 0) continue;
    const double share = static_cast<double>(count) / static_cast<double>(kept.size());
    entropy -= share * std::log2(share);
  }
  // 4 bits is what 16 equally frequent symbols give, so a run with fewer distinct ones cannot
  // pass.
  return entropy >= 4.0;
}

bool is_card_number(std::string_view run) {
  std::string digits;
  std::vector<std::size_t> groups{0};
  for (const char c : run) {
    if (is_digit(c)) {
      digits += c;
      ++groups.back();
    } else {
      // Whatever is not a digit opens a new group, letters included; the caller decides which
      // separators a run may hold.
      groups.push_back(0);
    }
  }
  return grouped_as_card(groups) && in_issuer_range(digits) && passes_luhn(digits);
}

bool is_mainland_id_number(std::string_view run) {
  constexpr std::array<int, 17> kWeights = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
  constexpr std::string_view kCheckDigits = "10X98765432";
  // Must stay first: the fixed positions and digit arithmetic below depend on it. The last
  // character is left out because it may be "X".
  if (run.size() != 18 || !std::all_of(run.begin(), run.begin() + 17, is_digit)) return false;
  if (run[0] < '1' || run[0] > '8') return false;
  if (!is_date(number_at(run, 6, 4), number_at(run, 10, 2), number_at(run, 12, 2))) return false;
  int sum = 0;
  for (std::size_t i = 0; i < 17; ++i) sum += (run[i] - '0') * kWeights[i];
  const char last = run[17] == 'x' ? 'X' : run[17];
  // The remainder is an index into the check digits: a weighted sum of 167 leaves 2, which selects
  // "X". A last character that is neither digit nor "X" matches nothing.
  return kCheckDigits[static_cast<std::size_t>(sum % 11)] == last;
}

}  // namespace orvane::total_recall::learning::secret_values
