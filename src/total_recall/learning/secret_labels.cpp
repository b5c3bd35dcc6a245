#include "total_recall/learning/secret_labels.h"

#include <re2/re2.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "core/text.h"
#include "total_recall/learning/secret_scan.h"
#include "total_recall/learning/secret_values.h"

namespace orvane::total_recall::learning::secret_labels {

namespace {

using secret_scan::view;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_alnum(char c) { return is_digit(c) || is_upper(c) || is_lower(c); }
bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The last word of a name decides what it holds. A word that is also a
// common English word or command ("pin the tab", "pwd") names a secret only
// with its value right after it, never elsewhere in its clause. "ak" and
// "sk" are access and secret keys, as clouds abbreviate them.
struct NamedKind {
  std::string_view word;
  SecretKind kind;
  bool in_prose = true;
};
constexpr std::array<NamedKind, 21> kSecretWords = {{
    {"password", SecretKind::password},        {"passwd", SecretKind::password},
    {"pwd", SecretKind::password, false},      {"pass", SecretKind::password, false},
    {"passphrase", SecretKind::password},      {"passcode", SecretKind::password},
    {"pin", SecretKind::password, false},      {"pw", SecretKind::password, false},
    {"psk", SecretKind::password, false},      {"token", SecretKind::token},
    {"secret", SecretKind::token},             {"credential", SecretKind::token},
    {"credentials", SecretKind::token},        {"apikey", SecretKind::token},
    {"key", SecretKind::key},                  {"ak", SecretKind::key},
    {"sk", SecretKind::key},                   {"otp", SecretKind::code},
    {"totp", SecretKind::code},                {"2fa", SecretKind::code},
    {"auth", SecretKind::key, false},  // "BASIC_AUTH", npm's "_auth", Docker's "auth"; "auth: basic" names a scheme
}};

// Words a name ends in after its own letters, with no break ("PGPASSWORD",
// "clientsecret"); shorter words end too many other names ("bypass").
constexpr std::array<NamedKind, 6> kSecretEndings = {{
    {"password", SecretKind::password}, {"passwd", SecretKind::password}, {"passphrase", SecretKind::password},
    {"secret", SecretKind::token},      {"token", SecretKind::token},     {"apikey", SecretKind::token},
}};

// What a code is for, in "<what> code(s)": "verification code", "backup
// codes". "your code" and "my code" are codes given to their owner only with
// the code right after them ("your code is 384912", not "review your code in PR 1234").
struct CodePurpose {
  std::string_view word;
  bool in_prose = true;
};
constexpr std::array<CodePurpose, 18> kCodePurposes = {{
    {"verification"}, {"security"}, {"confirmation"}, {"time"},     {"login"},      {"signin"},
    {"in"},           {"auth"},     {"authentication"}, {"2fa"},    {"mfa"},        {"backup"},
    {"recovery"},     {"access"},   {"sms"},          {"otp"},      {"your", false}, {"my", false},
}};

// A name holding one of these words names what is published: "PublicKey", "STRIPE_PUBLISHABLE_KEY".
constexpr std::array<std::string_view, 3> kPublicWords = {"public", "publishable", "pub"};

// Labels of Chinese text, which has no word boundaries: "邮箱密码" and "服务器口令" end in one.
struct ChineseLabel {
  std::string_view text;
  SecretKind kind;
};
constexpr std::array<ChineseLabel, 30> kChineseLabels = {{
    {"密码", SecretKind::password},     {"密碼", SecretKind::password},     {"口令", SecretKind::password},
    {"PIN码", SecretKind::password},    {"PIN碼", SecretKind::password},    {"密钥", SecretKind::token},
    {"密鑰", SecretKind::token},        {"秘钥", SecretKind::token},        {"秘鑰", SecretKind::token},
    {"私钥", SecretKind::token},        {"私鑰", SecretKind::token},        {"令牌", SecretKind::token},
    {"账号凭证", SecretKind::token},    {"帳號憑證", SecretKind::token},    {"授权码", SecretKind::token},
    {"验证码", SecretKind::code},       {"驗證碼", SecretKind::code},       {"校验码", SecretKind::code},
    {"动态码", SecretKind::code},       {"短信码", SecretKind::code},       {"登录码", SecretKind::code},
    {"登入码", SecretKind::code},       {"确认码", SecretKind::code},       {"安全码", SecretKind::code},
    {"认证码", SecretKind::code},       {"备用码", SecretKind::code},       {"备份码", SecretKind::code},
    {"恢复码", SecretKind::code},       {"恢复代码", SecretKind::code},     {"一次性码", SecretKind::code},
}};

// A name ending in a secret word, two words naming a key ("API key") or a
// code ("verification code", "one-time password").
const RE2& english_label() {
  static const RE2 pattern(
      R"((?i)((?:api|access|secret|private|auth|app|recovery) key|one[ -]time (?:password|passcode|code)|)"
      R"((?:verification|security|confirmation|login|sign[ -]in|auth|authentication|2fa|mfa|backup|recovery|access|sms|your|my) codes?|)"
      R"([A-Za-z0-9_.-]*(?:password|passwd|pwd|pass|passphrase|passcode|pin|pw|psk|secret|token|credentials?|apikey|key|ak|sk|otp|totp|2fa))\b)");
  return pattern;
}

const RE2& chinese_label() {
  static const RE2 pattern([] {
    std::string alternatives;
    for (const ChineseLabel& label : kChineseLabels) {
      alternatives += (alternatives.empty() ? "" : "|") + RE2::QuoteMeta(label.text);
    }
    return "(?i)(" + alternatives + ")";
  }());
  return pattern;
}

std::vector<std::string> name_words(std::string_view name) {
  std::vector<std::string> words{""};
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (std::string_view("_-. ").find(c) != std::string_view::npos) {
      if (!words.back().empty()) words.emplace_back();
      continue;
    }
    // A capital starts a word after a small letter or a digit that ends a
    // word of letters ("Key2Secret"; not "2FA"), and ends a run of capitals
    // when a small letter follows it ("APIKey": api, key).
    const bool starts_word = is_upper(c) && i > 0 &&
                             (is_lower(name[i - 1]) ||
                              (is_digit(name[i - 1]) && std::ranges::any_of(words.back(), is_lower)) ||
                              (is_upper(name[i - 1]) && i + 1 < name.size() && is_lower(name[i + 1])));
    if (starts_word && !words.back().empty()) words.emplace_back();
    words.back() += is_upper(c) ? static_cast<char>(c + 32) : c;
  }
  if (words.back().empty()) words.pop_back();
  return words;
}

// The kind `name` holds and whether a value anywhere in its clause is its.
std::optional<NamedKind> named_kind(std::string_view name) {
  const std::vector<std::string> words = name_words(name);
  if (words.empty()) return std::nullopt;
  if (std::ranges::any_of(words, [](const std::string& word) {
        return std::ranges::find(kPublicWords, word) != kPublicWords.end();
      }))
    return std::nullopt;
  const std::string& last = words.back();
  for (const NamedKind& known : kSecretWords) {
    if (last != known.word) continue;
    if (known.word == "key" && words.size() < 2) return std::nullopt;  // "key" alone names anything
    return known;
  }
  if ((last == "code" || last == "codes") && words.size() >= 2) {
    const auto purpose = std::ranges::find(kCodePurposes, words[words.size() - 2], &CodePurpose::word);
    if (purpose != kCodePurposes.end()) return NamedKind{"code", SecretKind::code, purpose->in_prose};
  }
  for (const NamedKind& known : kSecretEndings) {
    if (last.size() > known.word.size() && last.ends_with(known.word)) return known;
  }
  return std::nullopt;
}

// A variable named for a secret ("newPassword", "old_token"), not one.
bool is_secret_name(std::string_view value) {
  const std::string lower = core::ascii_lower(value);
  return std::ranges::all_of(value, [](char c) { return is_alnum(c) || c == '_'; }) &&
         std::ranges::any_of(kSecretEndings, [&](const NamedKind& known) { return lower.contains(known.word); });
}

std::optional<SecretKind> chinese_label_kind(std::string_view label) {
  const std::string lower = core::unicode_lower(label);
  for (const ChineseLabel& known : kChineseLabels) {
    if (core::unicode_lower(known.text) == lower) return known.kind;
  }
  return std::nullopt;
}

bool starts_with_at(std::string_view text, std::size_t at, std::string_view part) {
  return text.substr(at).starts_with(part);
}

// Where a label's value starts and whether only blanks (or nothing) tie it
// to the label; nothing when no value can follow.
struct Tie {
  std::size_t value_at;
  bool bare;
};

std::optional<Tie> tie_after(std::string_view text, std::size_t at, bool chinese) {
  std::size_t i = at;
  if (!chinese && i < text.size() && (text[i] == '"' || text[i] == '\'')) ++i;  // a quoted key's end
  while (i < text.size() && (text[i] == '*' || text[i] == '_')) ++i;             // a bold label's end
  const std::size_t before_blanks = i;
  while (i < text.size() && is_blank(text[i])) ++i;
  const bool spaced = i > before_blanks;
  bool tied = false;
  for (const std::string_view mark : {":", "：", "="}) {
    if (!tied && starts_with_at(text, i, mark) && !starts_with_at(text, i, "==")) {
      i += mark.size();
      tied = true;
    }
  }
  for (const std::string_view word : {"是", "为", "為"}) {
    if (!tied && starts_with_at(text, i, word)) {
      i += word.size();
      tied = true;
      for (const std::string_view mark : {":", "："}) {
        if (starts_with_at(text, i, mark)) i += mark.size();
      }
    }
  }
  for (const std::string_view word : {"is ", "was ", "IS ", "Is "}) {
    if (!tied && spaced && starts_with_at(text, i, word)) {
      i += word.size();
      tied = true;
    }
  }
  if (!tied) {
    if (!chinese && !spaced) return std::nullopt;
    return Tie{i, true};
  }
  // The value may stand on the next line, and in quotes or brackets.
  while (i < text.size() && is_blank(text[i])) ++i;
  if (i < text.size() && text[i] == '\n') ++i;
  while (i < text.size() && is_blank(text[i])) ++i;
  for (bool opened = true; opened;) {
    opened = false;
    for (const std::string_view mark : {"\"", "'", "`", "*", "“", "‘", "「", "『", "【", "(", "（", "["}) {
      if (starts_with_at(text, i, mark)) {
        i += mark.size();
        opened = true;
      }
    }
  }
  return Tie{i, false};
}

// Longest value judged: keys longer than this have formats of their own,
// and each label looks no further, so a text of labels is read in linear time.
constexpr std::size_t kLongestValue = 512;

// The printable ASCII run at `at` (up to a blank or any other character).
std::string_view ascii_run(std::string_view text, std::size_t at) {
  std::size_t end = at;
  while (end < text.size() && end - at < kLongestValue && text[end] > ' ' && text[end] <= '~') ++end;
  return text.substr(at, end - at);
}

std::string_view without_closing_marks(std::string_view value) {
  while (!value.empty() && std::string_view("\"'`*)]}>.,;!?").find(value.back()) != std::string_view::npos)
    value.remove_suffix(1);
  return value;
}

// What follows a value, past blanks.
std::string_view after(std::string_view text, std::size_t at) {
  while (at < text.size() && is_blank(text[at])) ++at;
  return text.substr(at);
}

// A value written with blanks only ends its clause ("Wi-Fi 密码 sunflower"),
// or stands inside Chinese text as a value does ("门禁密码 4829 按完井号").
bool ends_clause(std::string_view rest) {
  if (rest.empty() || rest.front() == '\n' || rest.front() == '\r') return true;
  for (const std::string_view mark : {"，", "。", "；", "、", "！", "？", "）", "】"}) {
    if (rest.starts_with(mark)) return true;
  }
  return false;
}

// "8-16 位", "6 characters": a rule of lengths, not a value.
bool is_length_rule(std::string_view value, std::string_view rest) {
  if (value.empty() || !std::ranges::all_of(value, [](char c) { return is_digit(c) || c == '-' || c == '~'; }))
    return false;
  for (const std::string_view unit : {"位", "个", "字符", "字", "char", "digit", "letter", "年", "月", "日", "天", "次",
                                       "分钟", "秒", "小时", "条", "元", "岁", "%"}) {
    if (rest.starts_with(unit)) return true;
  }
  return false;
}

// What a sentence about passwords names: an algorithm or standard
// ("SHA-256", "bcrypt", "Argon2id", "AES-256-GCM") or a version ("2.0").
const RE2& named_thing() {
  static const RE2 pattern(
      R"([A-Z]{2,6}[0-9]{0,4}(?:[-_](?:[A-Z]{2,6}[0-9]{0,4}|[0-9]+))*|(?i:bcrypt|scrypt|argon2(?:id|i|d)?|pbkdf2|md5|sha[0-9-]*|aes[0-9-]*|rsa[0-9-]*)|[vV]?[0-9]+(?:\.[0-9]+)+)");
  return pattern;
}

// Inside a Chinese sentence, a value is no word of the sentence: it holds a
// digit and names nothing.
bool is_value_inside_chinese(std::string_view value, std::string_view rest) {
  return !rest.empty() && static_cast<unsigned char>(rest.front()) >= 0x80 && std::ranges::any_of(value, is_digit) &&
         !RE2::FullMatch(value, named_thing());
}

bool value_follows(std::string_view text, std::size_t label_end, SecretKind kind, bool chinese) {
  const auto tie = tie_after(text, label_end, chinese);
  if (!tie) return false;
  const std::string_view run = ascii_run(text, tie->value_at);
  const std::string_view value = without_closing_marks(run);
  const std::string_view rest = after(text, tie->value_at + run.size());
  if (value.empty() || is_length_rule(value, rest) || RE2::FullMatch(value, named_thing())) return false;
  // A word the sentence goes on from describes ("token：Bearer 方式").
  const bool closed = run.size() > value.size() || ends_clause(rest);
  if (!closed && std::ranges::all_of(value, [](char c) { return is_upper(c) || is_lower(c); })) return false;
  if (tie->bare) {
    if (!is_alnum(value.front())) return false;
    if (!ends_clause(rest) && !(chinese && is_value_inside_chinese(value, rest))) return false;
    // In English only a PIN ("PIN 4829") or a code ("OTP 384912") goes without a colon.
    const bool pin = kind == SecretKind::password && std::ranges::all_of(value, is_digit) && value.size() <= 8;
    if (!chinese && !pin && kind != SecretKind::code) return false;
  }
  return is_secret_value(kind, value);
}

// Longest stretch of a clause read after its label.
constexpr std::size_t kLongestClause = 240;

// The rest of the clause a label stands in: up to a line break or a mark
// that ends a clause. A label that ends its line ("recovery codes:") gives
// its values on the next.
std::string_view clause_after(std::string_view text, std::size_t at) {
  const std::size_t limit = std::min(text.size(), at + kLongestClause);
  bool line_has_text = false;
  bool on_next_line = false;
  std::size_t i = at;
  while (i < limit) {
    const char c = text[i];
    if (c == '\n') {
      if (line_has_text || on_next_line) break;
      on_next_line = true;
      ++i;
      continue;
    }
    const bool last = i + 1 >= text.size() || is_blank(text[i + 1]) || text[i + 1] == '\n' || text[i + 1] == '\r';
    if (std::string_view(",;.!?").find(c) != std::string_view::npos && last) break;
    if (ends_clause(text.substr(i)) && static_cast<unsigned char>(c) >= 0x80) break;
    if (starts_with_at(text, i, "：")) {
      i += std::string_view("：").size();
      continue;
    }
    if (!is_blank(c) && c != ':' && c != '\r') line_has_text = true;
    ++i;
  }
  return text.substr(at, i - at);
}

bool is_token_char(char c) { return c > ' ' && c <= '~'; }

std::string_view without_opening_marks(std::string_view value) {
  while (!value.empty() && std::string_view("\"'`*([{<:=").find(value.front()) != std::string_view::npos)
    value.remove_prefix(1);
  return value;
}

// A value that stands anywhere in a label's clause has the look of one:
// letters with digits or signs, digits alone (a PIN) or mixed capitals,
// and names nothing.
bool is_clause_value(SecretKind kind, std::string_view value, std::string_view rest) {
  if (value.empty() || is_length_rule(value, rest) || !is_secret_value(kind, value) ||
      secret_values::reads_as_name(value) || RE2::FullMatch(value, named_thing()) ||
      value.find("://") != std::string_view::npos)
    return false;
  // A code elsewhere in its clause has an OTP's six characters or more ("QPS 5000" is a count).
  if (kind == SecretKind::code) return value.size() >= 6;
  if (kind == SecretKind::key) return true;
  const bool digit = std::ranges::any_of(value, is_digit);
  const bool letter = std::ranges::any_of(value, [](char c) { return is_upper(c) || is_lower(c); });
  const bool sign = !std::ranges::all_of(value, is_alnum);
  const bool mixed_case = std::ranges::any_of(value, is_upper) && std::ranges::any_of(value, is_lower);
  return (digit && letter) || (sign && (digit || letter)) || (!letter && !sign && value.size() >= 6) || mixed_case;
}

std::string_view without_marks(std::string_view value) { return without_closing_marks(without_opening_marks(value)); }

bool clause_holds_value(std::string_view text, std::size_t label_end, SecretKind kind) {
  const std::string_view clause = clause_after(text, label_end);
  for (std::size_t i = 0; i < clause.size();) {
    if (!is_token_char(clause[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < clause.size() && is_token_char(clause[end])) ++end;
    const std::string_view value = without_marks(clause.substr(i, end - i));
    if (is_clause_value(kind, value, after(clause, end))) return true;
    i = end;
  }
  return false;
}

// A label's value right after it, or one of the look of a value later in its clause.
bool label_value(std::string_view text, std::size_t label_end, const NamedKind& named, bool chinese) {
  return value_follows(text, label_end, named.kind, chinese) ||
         (named.in_prose && clause_holds_value(text, label_end, named.kind));
}

bool english_label_value(std::string_view text) {
  return secret_scan::any_match(text, english_label(), [&](const re2::StringPiece* groups) {
    const std::size_t start = secret_scan::offset_in(text, groups[1]);
    // A path's folder or a variable read ("$PWD"), not a label.
    if (start > 0 && std::string_view("/\\$").find(text[start - 1]) != std::string_view::npos) return false;
    const auto named = named_kind(view(groups[1]));
    return named && label_value(text, start + groups[1].size(), *named, /*chinese=*/false);
  });
}

bool chinese_label_value(std::string_view text) {
  return secret_scan::any_match(text, chinese_label(), [&](const re2::StringPiece* groups) {
    const auto kind = chinese_label_kind(view(groups[1]));
    return kind && label_value(text, secret_scan::offset_in(text, groups[1]) + groups[1].size(),
                               NamedKind{"", *kind}, /*chinese=*/true);
  });
}

// The kind a table cell names when it is a label: "密码", "登录密码", "Password", "API Key".
std::optional<SecretKind> label_of_cell(std::string_view cell) {
  if (cell.empty() || core::count_chars(cell) > 16) return std::nullopt;
  std::optional<SecretKind> kind;
  secret_scan::any_match(cell, chinese_label(), [&](const re2::StringPiece* groups) {
    kind = chinese_label_kind(view(groups[1]));
    return true;
  });
  if (kind) return kind;
  if (!std::ranges::all_of(cell, [](char c) { return is_alnum(c) || std::string_view("_-. ").find(c) != std::string_view::npos; }))
    return std::nullopt;
  return secret_kind_of_name(cell);
}

std::vector<std::string_view> table_cells(std::string_view line) {
  line = core::trim_white_space(line);
  std::vector<std::string_view> cells;
  if (!line.starts_with('|')) return cells;
  line.remove_prefix(1);
  if (line.ends_with('|')) line.remove_suffix(1);
  for (std::size_t start = 0;;) {
    const std::size_t bar = line.find('|', start);
    cells.push_back(core::trim_white_space(line.substr(start, bar == std::string_view::npos ? line.npos : bar - start)));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  return cells;
}

bool is_separator_row(const std::vector<std::string_view>& cells) {
  return !cells.empty() && std::ranges::all_of(cells, [](std::string_view cell) {
    return cell.find('-') != std::string_view::npos &&
           std::ranges::all_of(cell, [](char c) { return c == '-' || c == ':' || c == ' '; });
  });
}

// A cell's whole text as the value of a label of `kind`.
bool cell_is_secret(SecretKind kind, std::string_view cell) {
  const std::string_view value = without_closing_marks(cell);
  return !value.empty() && ascii_run(value, 0).size() == value.size() && is_secret_value(kind, value);
}

// A column headed by a label, or a row that starts with one.
bool table_holds_secret(std::string_view text) {
  std::vector<std::optional<SecretKind>> columns;  // of the table being read
  std::vector<std::string_view> previous;
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::vector<std::string_view> cells = table_cells(text.substr(start, end - start));
    start = end + 1;
    if (cells.empty()) {
      columns.clear();
      previous.clear();
      continue;
    }
    if (is_separator_row(cells)) {
      columns.clear();
      for (const std::string_view header : previous) columns.push_back(label_of_cell(header));
      previous.clear();
      continue;
    }
    for (std::size_t i = 0; i < cells.size() && i < columns.size(); ++i) {
      if (columns[i] && cell_is_secret(*columns[i], cells[i])) return true;
    }
    if (cells.size() >= 2) {
      if (const auto kind = label_of_cell(cells[0]); kind && cell_is_secret(*kind, cells[1])) return true;
    }
    previous = cells;
  }
  return false;
}

// Four to eight letters and digits with a digit, or groups of them joined by
// hyphens as backup codes are printed ("4829-1734").
bool is_code_value(std::string_view value) {
  if (value.starts_with('-') || value.ends_with('-') || value.find("--") != std::string_view::npos) return false;
  const auto alnum = static_cast<std::size_t>(std::ranges::count_if(value, is_alnum));
  const bool grouped = value.find('-') != std::string_view::npos;
  return std::ranges::all_of(value, [](char c) { return is_alnum(c) || c == '-'; }) &&
         std::ranges::any_of(value, is_digit) && alnum >= 4 && alnum <= (grouped ? 16u : 8u);
}

}  // namespace

std::optional<SecretKind> secret_kind_of_name(std::string_view name) {
  const auto named = named_kind(name);
  return named ? std::optional<SecretKind>(named->kind) : std::nullopt;
}

bool looks_like_value(SecretKind kind, std::string_view value) { return is_clause_value(kind, without_marks(value), {}); }

bool is_given_password(std::string_view value) {
  value = without_closing_marks(value);
  constexpr std::array<std::string_view, 4> kStandIns = {"pass", "pwd", "pw", "user"};
  return value.size() >= 4 && !secret_values::is_placeholder(value) &&
         std::ranges::find(kStandIns, core::ascii_lower(value)) == kStandIns.end();
}

bool is_secret_value(SecretKind kind, std::string_view value) {
  // A value named for a secret is a variable ("newPassword"), and a path a file's place.
  if (secret_values::is_placeholder(value) || secret_values::is_descriptive_word(value) ||
      secret_values::is_code_reference(value) || secret_values::is_path(value) || is_secret_name(value))
    return false;
  switch (kind) {
    case SecretKind::password:
      return value.size() >= 4;
    case SecretKind::token:
      return value.size() >= 6;
    case SecretKind::key:
      return secret_values::looks_like_key(value);
    case SecretKind::code:
      return is_code_value(value);
  }
  return false;
}

bool holds_labelled_secret(std::string_view text) {
  return english_label_value(text) || chinese_label_value(text) || table_holds_secret(text);
}

}  // namespace orvane::total_recall::learning::secret_labels
