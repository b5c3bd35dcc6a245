#include "total_recall/learning/sensitive_text.h"

#include <re2/re2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "core/base64.h"
#include "core/text.h"

namespace orvane::total_recall::learning {

namespace sensitive_text {

// Issuers' own formats: each is specific enough to need no context.
const RE2& known_formats() {
  static const RE2 pattern(
      R"(-----BEGIN (?:[A-Z0-9]+ )*PRIVATE KEY(?: BLOCK)?-----)"
      R"(|\beyJ[A-Za-z0-9_-]{10,}\.[A-Za-z0-9_-]{10,}\.[A-Za-z0-9_-]{10,})"
      R"(|\b(?:AKIA|ASIA|AGPA|AIDA|AROA)[A-Z0-9]{16}\b)"
      R"(|\bAIza[0-9A-Za-z_-]{35})"
      R"(|\bgithub_pat_[A-Za-z0-9_]{22,})"
      R"(|\bgh[pousr]_[A-Za-z0-9]{20,})"
      R"(|\bglpat-[A-Za-z0-9_-]{20,})"
      R"(|\bxox[abposr]-[A-Za-z0-9-]{10,})"
      R"(|\b[sr]k[-_][A-Za-z0-9_-]{16,})"
      R"(|\bhf_[A-Za-z0-9]{30,})"
      R"(|\bnpm_[A-Za-z0-9]{36})"
      R"(|(?i:\bbearer\s+[A-Za-z0-9._~+/=-]{16,}))");
  return pattern;
}

// A secret-named setting given a value: OPENAI_KEY=..., "client_secret": "...".
const RE2& assignment() {
  static const RE2 pattern(
      R"((?i)\b[a-z0-9_]*(?:api_?key|secret|token|password|passwd|access_?key)[a-z0-9_]*["']?\s*[=:]\s*["']?([A-Za-z0-9+/_.~-]{8,}))");
  return pattern;
}

// A password or PIN label, how it is tied to what follows, and the ASCII run
// after it. Group 1: an explicit ":" or "="; group 2: the value.
const RE2& labelled_value() {
  static const RE2 pattern(
      R"((?i)(?:\b(?:password|passwd|passcode|pin)\b(?:\s*[码碼])?|密码|密碼|口令))"
      R"(\s*(?:([:=：])|是|为|為|\bis\b)?\s*([!-~]{4,}))");
  return pattern;
}

// 13 to 19 digits, in groups split by single blanks or hyphens.
const RE2& digit_run() {
  static const RE2 pattern(R"(\b((?:\d[ -]?){12,18}\d)\b)");
  return pattern;
}

const RE2& token_run() {
  static const RE2 pattern(R"(([A-Za-z0-9+/_=-]{24,}))");
  return pattern;
}

const RE2& base64_run() {
  static const RE2 pattern(R"(([A-Za-z0-9+/_-]{16,}={0,2}))");
  return pattern;
}

constexpr std::size_t kLongestDecodedRun = 16 * 1024;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_alnum(char c) { return is_digit(c) || is_upper(c) || is_lower(c); }

bool has_letter_and_digit(std::string_view value) {
  return std::ranges::any_of(value, is_digit) &&
         std::ranges::any_of(value, [](char c) { return is_upper(c) || is_lower(c); });
}

// A value given with ":" or "=" needs a letter or digit; one given without
// ("password is required", "PIN 482916") needs a digit or a symbol, as words do not.
bool is_password_value(std::string_view value, bool explicit_separator) {
  while (!value.empty() && std::string_view(".,;!?)]}>\"'").find(value.back()) != std::string_view::npos)
    value.remove_suffix(1);
  if (value.size() < 4) return false;
  if (explicit_separator) return std::ranges::any_of(value, is_alnum);
  return std::ranges::any_of(value, [](char c) { return !is_upper(c) && !is_lower(c); });
}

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

// The issuers' ranges start with 2 to 6; a Unix time in milliseconds starts with 1.
bool is_card_number(std::string_view run) {
  std::string digits;
  std::ranges::copy_if(run, std::back_inserter(digits), is_digit);
  return digits.size() >= 13 && digits.size() <= 19 && digits.front() >= '2' && digits.front() <= '6' &&
         passes_luhn(digits);
}

// Random keys mix the three classes at nearly every step and spread over
// many symbols; identifiers (TotalRecallLearningV2) change class at word
// seams only, and hex digests or UUIDs have no capitals.
bool looks_random(std::string_view run) {
  std::string kept;
  std::ranges::copy_if(run, std::back_inserter(kept), is_alnum);
  if (kept.size() < 20 || std::ranges::count_if(kept, is_digit) < 2 || !std::ranges::any_of(kept, is_upper) ||
      !std::ranges::any_of(kept, is_lower))
    return false;
  const auto kind = [](char c) { return is_digit(c) ? 0 : is_upper(c) ? 1 : 2; };
  std::size_t switches = 0;
  for (std::size_t i = 1; i < kept.size(); ++i) switches += kind(kept[i]) != kind(kept[i - 1]) ? 1 : 0;
  if (static_cast<double>(switches) < 0.4 * static_cast<double>(kept.size() - 1)) return false;
  std::array<std::size_t, 128> counts{};
  for (const char c : kept) ++counts[static_cast<unsigned char>(c)];
  double entropy = 0;
  for (const std::size_t count : counts) {
    if (count == 0) continue;
    const double share = static_cast<double>(count) / static_cast<double>(kept.size());
    entropy -= share * std::log2(share);
  }
  return entropy >= 4.0;
}

// Whether `test` holds for any match; the text before each start stays the
// context of a word boundary.
template <class Test>
bool any_match(std::string_view text, const RE2& pattern, Test test) {
  const re2::StringPiece whole(text.data(), text.size());
  re2::StringPiece groups[3];
  const int count = pattern.NumberOfCapturingGroups() + 1;
  for (std::size_t start = 0;
       start < text.size() && pattern.Match(whole, start, text.size(), RE2::UNANCHORED, groups, count);) {
    if (test(groups)) return true;
    start = static_cast<std::size_t>(groups[0].data() - text.data()) + std::max<std::size_t>(groups[0].size(), 1);
  }
  return false;
}

std::string_view view(const re2::StringPiece& piece) { return {piece.data(), piece.size()}; }

// Every line trimmed and put straight after the one before.
std::string joined_lines(std::string_view text) {
  std::string joined;
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    joined += core::trim_white_space(text.substr(start, end - start));
    start = end + 1;
  }
  return joined;
}

// The run decoded, when it is base64 (either alphabet, padding optional) of text.
std::optional<std::string> decoded_text(std::string_view run) {
  if (run.size() > kLongestDecodedRun) return std::nullopt;
  std::string standard(run);
  std::ranges::replace(standard, '-', '+');
  std::ranges::replace(standard, '_', '/');
  while (standard.size() % 4 != 0) standard += '=';
  auto bytes = core::base64_decode(standard);
  if (!bytes) return std::nullopt;
  auto text = core::checked_utf8(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  if (!text) return std::nullopt;
  return std::move(*text);
}

bool holds_secret(std::string_view text);

bool decodes_to_secret(std::string_view text) {
  return any_match(text, base64_run(), [](const re2::StringPiece* g) {
    const auto decoded = decoded_text(view(g[1]));
    return decoded && holds_secret(*decoded);
  });
}

// Every test but the base64 one, on the text as it stands.
bool holds_secret(std::string_view text) {
  return RE2::PartialMatch(text, known_formats()) ||
         any_match(text, assignment(), [](const re2::StringPiece* g) { return has_letter_and_digit(view(g[1])); }) ||
         any_match(text, labelled_value(),
                   [](const re2::StringPiece* g) { return is_password_value(view(g[2]), !g[1].empty()); }) ||
         any_match(text, digit_run(), [](const re2::StringPiece* g) { return is_card_number(view(g[1])); }) ||
         any_match(text, token_run(), [](const re2::StringPiece* g) { return looks_random(view(g[1])); });
}

}  // namespace sensitive_text

bool contains_sensitive_text(std::string_view text) {
  using namespace sensitive_text;
  if (holds_secret(text) || decodes_to_secret(text)) return true;
  if (text.find('\n') == std::string_view::npos) return false;
  // Only the formats that need no context: joined words of prose read as one random run.
  const std::string joined = joined_lines(text);
  return RE2::PartialMatch(joined, known_formats()) || decodes_to_secret(joined);
}

}  // namespace orvane::total_recall::learning
