#include "total_recall/learning/secret_shapes.h"

#include <re2/re2.h>

#include <algorithm>
#include <array>
#include <string>

#include "core/text.h"
#include "total_recall/learning/secret_labels.h"
#include "total_recall/learning/secret_scan.h"

namespace orvane::total_recall::learning::secret_shapes {

namespace {

using secret_scan::view;

// Words of every English sentence that the wallets' word list leaves out.
constexpr std::array<std::string_view, 22> kProseWords = {"the",   "and",   "for",    "you",   "are",  "with",
                                                          "have",  "not",   "but",    "was",   "from", "your",
                                                          "were",  "would", "could",  "should", "can", "its",
                                                          "his",   "her",   "has",    "our"};

bool is_phrase_word(std::string_view word) {
  return word.size() >= 3 && word.size() <= 8 && std::ranges::all_of(word, [](char c) { return c >= 'a' && c <= 'z'; }) &&
         std::ranges::find(kProseWords, word) == kProseWords.end();
}

// The QR code's text, and a line that names a network, then its password:
// "WiFi：Office-5G / 88886666qq", "wifi Office-5G pw 88886666qq".
const RE2& wifi() {
  static const RE2 pattern(
      R"(\bWIFI:(?:[^;\n]*;)*?P:((?:\\.|[^;\\\n])+))"
      R"(|(?i:(?:\bwi-?fi|\bwlan|\bssid|无线网络|无线))[ \t]*[:：]?[ \t]*[!-~]+?[ \t]*(?:/|\||／|｜)[ \t]*([!-~]+))"
      R"(|(?i:(?:\bwi-?fi|\bwlan|\bssid)\b[^\n]{0,60}?\b(?:pw|pwd|pass|psk)\b)[ \t]*[:：=]?[ \t]*([!-~]+))");
  return pattern;
}

bool wifi_password(std::string_view text) {
  return secret_scan::any_match(text, wifi(), [](const re2::StringPiece* groups) {
    for (int i = 1; i <= 3; ++i) {
      // WPA's passwords have eight characters or more.
      if (!groups[i].empty()) return groups[i].size() >= 8 && secret_labels::is_given_password(view(groups[i]));
    }
    return false;
  });
}

// A login and its password as a pair, with no label: "跳板机 root / Xk9#mP2q"
// (a path has no blanks around its slashes).
const RE2& login_pair() {
  static const RE2 pattern(R"((?:^|[^!-~])[a-z_][a-z0-9_.-]{1,31}[ \t]+(?:/|／|\||｜)[ \t]+([!-~]{8,64}))");
  return pattern;
}

bool login_and_password(std::string_view text) {
  return secret_scan::any_match(text, login_pair(), [](const re2::StringPiece* groups) {
    return secret_labels::looks_like_value(secret_labels::SecretKind::password, view(groups[1]));
  });
}

// <password>…</password>, <ns:AccessToken>…</ns:AccessToken>.
const RE2& xml_element() {
  static const RE2 pattern(R"(<([A-Za-z_][\w.:-]*)(?:[ \t][^<>\n]*)?>[ \t]*([^<\n]{1,256}?)[ \t]*</([A-Za-z_][\w.:-]*)>)");
  return pattern;
}

bool xml_secret(std::string_view text) {
  return secret_scan::any_match(text, xml_element(), [](const re2::StringPiece* groups) {
    if (groups[1] != groups[3]) return false;
    std::string_view name = view(groups[1]);
    if (const std::size_t colon = name.rfind(':'); colon != std::string_view::npos) name.remove_prefix(colon + 1);
    const auto kind = secret_labels::secret_kind_of_name(name);
    return kind && secret_labels::is_secret_value(*kind, view(groups[2]));
  });
}

// A cookie header's line, or a session cookie set anywhere.
const RE2& cookie_line() {
  static const RE2 pattern(R"((?i)(?:\b(?:set-)?cookie\b["']?[ \t]*[:：=]|[ \t](?:-b|--cookie)[ \t]+)([^\n]*))");
  return pattern;
}

const RE2& session_cookie() {
  static const RE2 pattern(
      R"((?i)\b((?:[a-z0-9_.-]*sess(?:ion)?(?:_?id)?|[a-z0-9_.-]*\.sid|sid))[ \t]*=[ \t]*["']?([A-Za-z0-9%._:/+=-]{16,}))");
  return pattern;
}

bool is_session_name(std::string_view name) {
  const std::string lower = core::ascii_lower(name);
  return lower.contains("sess") || lower == "sid" || lower.ends_with(".sid") || lower.ends_with("_sid") ||
         lower.contains("token") || lower.contains("auth") || lower.contains("jwt") || lower.contains("remember");
}

bool cookie_secret(std::string_view text) {
  const bool in_header = secret_scan::any_match(text, cookie_line(), [](const re2::StringPiece* groups) {
    const std::string_view pairs = view(groups[1]);
    for (std::size_t start = 0; start < pairs.size();) {
      const std::size_t end = std::min(pairs.find(';', start), pairs.size());
      const std::string_view pair = core::trim_white_space(pairs.substr(start, end - start));
      start = end + 1;
      const std::size_t equals = pair.find('=');
      if (equals == std::string_view::npos) continue;
      std::string_view value = pair.substr(equals + 1);
      while (!value.empty() && (value.back() == '"' || value.back() == '\'')) value.remove_suffix(1);
      if (is_session_name(core::trim_white_space(pair.substr(0, equals))) && value.size() >= 8 &&
          secret_labels::is_secret_value(secret_labels::SecretKind::token, value))
        return true;
    }
    return false;
  });
  return in_header || secret_scan::any_match(text, session_cookie(), [](const re2::StringPiece* groups) {
           return secret_labels::is_secret_value(secret_labels::SecretKind::token, view(groups[2]));
         });
}

// Twelve to twenty-four words of three to eight small letters (the lengths
// of the wallets' word list), maybe numbered: after a seed phrase's label,
// or alone on a line.
const RE2& seed_label() {
  static const RE2 pattern(
      R"((?i)(?:\bseed(?: phrase| words)?\b|recovery phrase|mnemonic(?: phrase| words)?|wallet words|助记词|恢复短语|恢复词|种子短语|钱包短语))");
  return pattern;
}

constexpr std::size_t kLongestSeedPreamble = 40;

// How many phrase words open `text`, past numbering, blanks and commas.
std::size_t phrase_words(std::string_view text, bool one_line) {
  std::size_t words = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && std::string_view(" \t,.:：)、").find(text[i]) != std::string_view::npos) ++i;
    if (i < text.size() && text[i] == '\n') {
      if (one_line) break;
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && std::string_view(" \t\n,").find(text[end]) == std::string_view::npos) ++end;
    std::string_view word = text.substr(i, end - i);
    while (!word.empty() && std::string_view(".)、").find(word.back()) != std::string_view::npos) word.remove_suffix(1);
    if (word.empty()) break;
    if (std::ranges::all_of(word, [](char c) { return c >= '0' && c <= '9'; })) {  // numbering
      i = end;
      continue;
    }
    if (!is_phrase_word(word)) break;
    ++words;
    i = end;
  }
  return words;
}

// A line that numbers its words from one ("1. witch 2. collapse …").
bool is_numbered(std::string_view line) {
  return line.starts_with("1.") || line.starts_with("1)") || line.starts_with("1 ");
}

bool seed_phrase(std::string_view text) {
  const bool labelled = secret_scan::any_match(text, seed_label(), [&](const re2::StringPiece* groups) {
    // Past what the label says of its words ("（按顺序）：").
    std::size_t end = secret_scan::offset_in(text, groups[0]) + groups[0].size();
    const std::size_t limit = std::min(text.size(), end + kLongestSeedPreamble);
    while (end < limit && !(text[end] >= 'a' && text[end] <= 'z')) ++end;
    return phrase_words(text.substr(end), /*one_line=*/false) >= 12;
  });
  if (labelled) return true;
  // Alone on a line, the phrase is all the line holds, numbered as wallets
  // show it or of the longest length: twelve small words unnumbered are as
  // often a list of names ("pip install numpy pandas …").
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = core::trim_white_space(text.substr(start, end - start));
    start = end + 1;
    if (line.empty()) continue;
    const std::size_t words = phrase_words(line, /*one_line=*/true);
    const bool numbered = is_numbered(line);
    if (!(numbered ? words >= 12 && words <= 24 && words % 3 == 0 : words == 24)) continue;
    const auto other = std::ranges::count_if(line, [](char c) {
      return !(c >= 'a' && c <= 'z') && !(c >= '0' && c <= '9') && std::string_view(" \t.,)").find(c) == std::string_view::npos;
    });
    if (other == 0) return true;
  }
  return false;
}

// "384912 is your login code", "G-384912 is your Google verification code",
// "384912 是你的登录码".
const RE2& code_before_label() {
  static const RE2 pattern(
      R"((?i)\b(?:G-)?([0-9]{4,8})[ \t]+is[ \t]+your\b[^\n.]{0,40}?\b(?:code|otp|passcode|password|pin)\b)"
      R"(|\b([0-9]{4,8})[ \t]*[，,]?[ \t]*(?:是|为)?(?:您|你)的[^\n，。]{0,12}?(?:验证码|校验码|动态码|登录码|确认码|安全码|动态密码|密码|口令))");
  return pattern;
}

}  // namespace

bool holds_shaped_secret(std::string_view text) {
  return wifi_password(text) || login_and_password(text) || xml_secret(text) || cookie_secret(text) || seed_phrase(text) ||
         RE2::PartialMatch(text, code_before_label());
}

}  // namespace orvane::total_recall::learning::secret_shapes
