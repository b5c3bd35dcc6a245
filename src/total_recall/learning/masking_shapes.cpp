/*
 * Decides by pattern which shapes a token of work text has, each test standing for one group the
 * masking rule can ask about. Every pattern has to cover the whole token, so a known shape inside
 * a longer string does not count. The patterns are function-local statics, compiled on first use
 * and then shared by all calls. Links are the exception to pure pattern matching: they are handed
 * to holds_secret_value.
 */
#include "total_recall/learning/masking_shapes.h"

#include <re2/re2.h>

#include <algorithm>

#include "total_recall/learning/sensitive_text.h"

namespace orvane::total_recall::learning::masking_shapes {

namespace {

bool full_match(std::string_view token, const RE2& pattern) {
  return RE2::FullMatch(re2::StringPiece(token.data(), token.size()), pattern);
}

}  // namespace

bool is_ordinary_word(std::string_view token) {
  // A digit may stand only at the front, with three letters right after it: "3rdparty" passes,
  // "4o" and "abc1" do not.
  static const RE2 pattern(R"((?:[\pL$/~.-]|\d\pL{3})[\pL\pM'_./$-]*!?)");
  return full_match(token, pattern);
}

bool is_plain_word(std::string_view token) {
  // Each part is all capitals, or lower case with at most one capital in front: "Tiger-Lily"
  // passes, while "sunShine" fails at its inner capital.
  static const RE2 pattern(R"((?:\p{Lu}?[\p{Ll}\pM]+|\p{Lu}+)(?:[-'](?:\p{Lu}?[\p{Ll}\pM]+|\p{Lu}+))*!?)");
  return full_match(token, pattern);
}

bool is_named_work_shape(std::string_view token) {
  static const RE2 colour(R"(#(?:[0-9A-Fa-f]{3}|[0-9A-Fa-f]{6}|[0-9A-Fa-f]{8}))");
  // A single number needs the "v": "v2" and "2.1" are versions, "2" is not.
  static const RE2 version(R"([vV]?\d+(?:\.\d+){1,3}(?:[-+][0-9A-Za-z.]+)?|[vV]\d+)");
  static const RE2 date(
      R"(\d{4}[-/.]\d{1,2}[-/.]\d{1,2}(?:[T ]\d{1,2}:\d{2}(?::\d{2}(?:\.\d+)?)?(?:Z|[+-]\d{2}:?\d{2})?)?|\d{1,2}:\d{2}(?::\d{2})?)");
  static const RE2 quantity(
      R"((?i)[~<>≈]?\d[\d,.]*(?:k|m|b|w|ms|s|sec|min|h|d|kb|mb|gb|tb|kib|mib|gib|px|pt|em|rem|%|x|fps|hz|khz|mhz|ghz|bit|bits|byte|bytes|tokens?|rpm|rpd|rps|qps|tpm|次|个|万)|\d{1,3}(?:,\d{3})+(?:\.\d+)?)");
  static const RE2 algorithm(
      R"((?i)ed25519|ed448|x25519|x448|curve25519|secp256[kr]1|prime256v1|p-?(?:256|384|521)|rsa(?:-?\d{3,4})?|dsa|ecdsa(?:-p?\d{3})?|sha-?\d{1,3}|sha3-\d{3}|md[45]|aes-?\d{3}(?:-[a-z]+)?|hmac-sha-?\d+|[hrep]s\d{3}|argon2(?:id|i|d)?|pbkdf2|bcrypt|scrypt|chacha20(?:-poly1305)?|poly1305|base(?:64|32|58)|utf-?(?:8|16)|crc32|blake[23][bs]?|totp|hotp|oauth2?|tls1\.[0-3]|ssh-(?:rsa|ed25519|dss))");
  static const RE2 arn(R"(arn:[a-z0-9-]+:\S+)");
  static const RE2 dimensions(R"(\d+[xX×]\d+(?:[xX×]\d+)?)");
  static const RE2 package(
      R"((?:@[a-z0-9][a-z0-9._-]*/)?[a-z0-9][a-z0-9._-]*@[\^~]?[vV]?\d+(?:\.\d+){1,3}(?:[-+][0-9A-Za-z.]+)?)");
  if (full_match(token, package)) return true;
  if (full_match(token, colour) || full_match(token, version) || full_match(token, date) ||
      full_match(token, quantity) || full_match(token, algorithm) || full_match(token, arn) ||
      full_match(token, dimensions))
    return true;
  // The link test comes last, when no pattern has matched; a token without "://" ends here as
  // false.
  return token.find("://") != std::string_view::npos && !holds_secret_value(token);
}

bool is_product_name(std::string_view token) {
  // A short name and a number ("o3", "A100", "RTX4090", "HBM3E", "Qwen2.5");
  // a number and a unit-like letter or two ("4o", "5C", "72B"); such parts
  // and words joined by hyphens, one a word. A word and its year
  // ("Spring23") and words and a number ("Tiger-Lily-42") are how people
  // choose passwords, and stay values.
  static const RE2 alone(R"(\pL{1,3}\d{1,4}\pL?|\pL+\d+\.\d+\pL?|\d{1,4}(?:\.\d+)?\pL{0,2})");
  static const RE2 word(R"(\pL{2,})");
  static const RE2 capitalised(R"(\p{Lu}\p{Ll}+)");
  // The pattern's letters are optional in its last form, so "2.5" would match; is_number takes
  // such bare numbers out again.
  if (token.find('-') == std::string_view::npos) return full_match(token, alone) && !is_number(token);
  bool has_word = false;
  int capitalised_words = 0;
  bool ends_in_number = false;
  // Running up to and including the size gives a trailing hyphen its own empty piece, so "gpt-" is
  // refused, as are a leading and a doubled hyphen.
  for (std::size_t start = 0; start <= token.size();) {
    const std::size_t end = std::min(token.find('-', start), token.size());
    const std::string_view piece = token.substr(start, end - start);
    const bool is_word = full_match(piece, word);
    if (piece.empty() || !(is_word || full_match(piece, alone))) return false;
    // A mixed piece such as "4o" counts as a word too. Without this condition "2024-10", made of
    // numbers only, would pass as a name.
    has_word = has_word || is_word || !is_number(piece);
    capitalised_words += full_match(piece, capitalised) ? 1 : 0;
    ends_in_number = is_number(piece);
    start = end + 1;
  }
  // "Tiger-Lily-42" has two capitalised words and a final number and is refused; "Orvexa-42" has
  // one such word and passes.
  return has_word && !(capitalised_words >= 2 && ends_in_number);
}

bool is_random_work_shape(std::string_view token) {
  static const RE2 digest(R"((?:(?:sha\d+|md5):)?[0-9a-f]{7,128}|[0-9A-F]{16,128})");
  static const RE2 uuid(R"([0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12})");
  static const RE2 hex(R"(0[xX][0-9a-fA-F]+)");
  static const RE2 error_code(R"([A-Z]{1,6}[-_]?\d{3,5})");
  // Plain hexadecimal must mix letters and digits: "1234567" may be an ordinary number and
  // "deadbeef" a word, so neither passes, while "3f9a2c1" does. A prefix such as "sha256:" brings
  // both a letter and a digit of its own.
  if (full_match(token, digest)) {
    const bool letter = std::ranges::any_of(token, [](char c) { return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); });
    const bool digit = std::ranges::any_of(token, [](char c) { return c >= '0' && c <= '9'; });
    return letter && digit;
  }
  return full_match(token, uuid) || full_match(token, hex) || full_match(token, error_code);
}

bool is_small_number(std::string_view token) {
  // Compares ASCII digits directly; the empty token is excluded first, since all_of is true for an
  // empty range.
  return !token.empty() && token.size() <= 2 && std::ranges::all_of(token, [](char c) { return c >= '0' && c <= '9'; });
}

bool is_number(std::string_view token) {
  // Also takes one range, so "1,200.5" and "10-20" are numbers and "1-2-3" is not.
  static const RE2 pattern(R"(\d[\d,.]*(?:[-~]\d[\d,.]*)?)");
  return full_match(token, pattern);
}

}  // namespace orvane::total_recall::learning::masking_shapes
