#include "net/error_redaction.h"

#include <re2/re2.h>

#include <algorithm>

#include "net/redaction.h"

namespace orvane::net {

namespace error_redaction {
namespace {

constexpr std::string_view kMask = "***";

// Keys in the forms the services issue them, wherever they stand: OpenAI-style
// "sk-", ElevenLabs' "sk_", xAI's "xai-", Groq's "gsk_", Google's "AIza",
// signed tokens (JWT), the UUID keys of Volcengine and long hexadecimal keys.
const re2::RE2& key_forms() {
  static const re2::RE2 pattern(
      R"(\b(?:sk-[A-Za-z0-9_-]{8,}|sk_[A-Za-z0-9]{8,}|xai-[A-Za-z0-9_-]{8,}|gsk_[A-Za-z0-9]{8,}|AIza[0-9A-Za-z_-]{20,})"
      R"(|eyJ[A-Za-z0-9_-]{4,}\.[A-Za-z0-9_-]{4,}\.[A-Za-z0-9_-]*)"
      R"(|[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}|[0-9a-fA-F]{32,})\b)");
  return pattern;
}

const re2::RE2& bearer_value() {
  static const re2::RE2 pattern(R"((?i)\b(bearer|basic)\s+[A-Za-z0-9._~+/=-]+)");
  return pattern;
}

// A URL up to the text, quote or bracket around it; the HTTP client's
// "for url (...)" notes go with their URL.
const re2::RE2& url() {
  static const re2::RE2 pattern(R"((?:https?|wss?)://[^\s"'<>(){}\[\]]+)");
  return pattern;
}
const re2::RE2& url_note() {
  static const re2::RE2 pattern(R"(\s*for url \([^)]+\))");
  return pattern;
}

// A name and its separator, as in `name=`, `name: ` or `"name": "`.
const re2::RE2& label() {
  static const re2::RE2 pattern(R"re(([A-Za-z][A-Za-z0-9_-]*)"?\s*[=:]\s*"?)re");
  return pattern;
}

bool is_value_char(char c) { return std::string_view(" \t\r\n\"'&,;}").find(c) == std::string_view::npos; }

// A value after a credential's name is one when it is not a plain word:
// "token: expired" stays readable.
bool looks_like_credential(std::string_view value) {
  if (value == kMask || value.size() < 8) return false;
  const bool plain_word = std::ranges::all_of(value, [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
  return !plain_word || value.size() >= 20;
}

// The value after each credential's name masked; scanning goes on right
// after every name, so a label inside an unmasked value is still seen.
std::string redact_labelled_values(std::string_view text) {
  const re2::StringPiece input(text.data(), text.size());
  re2::StringPiece groups[2];
  std::string out;
  std::size_t at = 0;
  while (at < text.size() && label().Match(input, at, text.size(), re2::RE2::UNANCHORED, groups, 2)) {
    const auto end = static_cast<std::size_t>(groups[0].data() - text.data()) + groups[0].size();
    std::size_t value_end = end;
    while (value_end < text.size() && is_value_char(text[value_end])) ++value_end;
    out.append(text.substr(at, end - at));
    at = end;
    const std::string_view value = text.substr(end, value_end - end);
    if (is_secret_name(std::string_view(groups[1].data(), groups[1].size())) && looks_like_credential(value)) {
      out += kMask;
      at = value_end;
    }
  }
  if (at < text.size()) out.append(text.substr(at));
  return out;
}

}  // namespace
}  // namespace error_redaction

std::string redact_provider_error(std::string_view text) {
  using namespace error_redaction;
  std::string redacted(text);
  re2::RE2::GlobalReplace(&redacted, url_note(), "");
  re2::RE2::GlobalReplace(&redacted, url(), "***");
  re2::RE2::GlobalReplace(&redacted, bearer_value(), R"(\1 ***)");
  re2::RE2::GlobalReplace(&redacted, key_forms(), "***");
  return redact_labelled_values(redacted);
}

}  // namespace orvane::net
