#include "net/error_redaction.h"

#include <re2/re2.h>

#include <algorithm>

#include "net/redaction.h"

namespace orvane::net {

namespace error_redaction {
namespace {

constexpr std::string_view kRedacted = "[REDACTED]";

// The failure's own patterns, in the order they are applied; the texts are
// constants and RE2 runs in linear time, so a hostile body cannot stall.
const re2::RE2& secret_token() {
  static const re2::RE2 pattern(R"((?i)(?:bearer\s+|(?:sk|xai)-|gsk_|key-)[a-z0-9._-]{6,})");
  return pattern;
}
const re2::RE2& credential_pair() {
  static const re2::RE2 pattern(R"re((?i)(api[_ -]?key|access[_ -]?token|authorization)\s*[:=]\s*["']?[^,\s"'}]+)re");
  return pattern;
}
const re2::RE2& web_url() {
  static const re2::RE2 pattern(R"((?i)\b(?:https?|wss?)://[^\s"']+)");
  return pattern;
}

// Other forms the services issue keys in: ElevenLabs' "sk_", Google's
// "AIza", signed tokens (JWT), the UUID keys of Volcengine and long
// hexadecimal keys; Basic credentials.
const re2::RE2& other_key_forms() {
  static const re2::RE2 pattern(
      R"(\b(?:sk_[A-Za-z0-9]{8,}|AIza[0-9A-Za-z_-]{20,})"
      R"(|eyJ[A-Za-z0-9_-]{4,}\.[A-Za-z0-9_-]{4,}\.[A-Za-z0-9_-]*)"
      R"(|[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}|[0-9a-fA-F]{32,})\b)");
  return pattern;
}
const re2::RE2& basic_value() {
  static const re2::RE2 pattern(R"((?i)\b(basic)\s+[A-Za-z0-9._~+/=-]+)");
  return pattern;
}

const re2::RE2& url_note() {
  static const re2::RE2 pattern(R"(\s*for url \([^)]+\))");
  return pattern;
}
const re2::RE2& bare_url() {
  static const re2::RE2 pattern(R"(https?://\S+|wss?://\S+)");
  return pattern;
}

// The names whose value is a credential whatever it looks like.
const re2::RE2& credential_name() {
  static const re2::RE2 pattern(R"((?i)api[_ -]?key|access[_ -]?token|authorization)");
  return pattern;
}

// A name and its separator, as in `name=`, `name: ` or `"name": "`.
const re2::RE2& label() {
  static const re2::RE2 pattern(R"re(([A-Za-z][A-Za-z0-9_-]*)"?\s*[=:]\s*"?)re");
  return pattern;
}

bool is_value_char(char c) { return std::string_view(" \t\r\n\"'&,;}").find(c) == std::string_view::npos; }

// A value after another credential's name is one when it is not a plain
// word: "token: expired" stays readable.
bool looks_like_credential(std::string_view value) {
  if (value.starts_with(kRedacted) || value.size() < 8) return false;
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
    const std::string_view name(groups[1].data(), groups[1].size());
    const bool masked = re2::RE2::FullMatch(name, credential_name())
                            ? !value.empty() && !value.starts_with(kRedacted)
                            : is_secret_name(name) && looks_like_credential(value);
    if (masked) {
      out += kRedacted;
      at = value_end;
    }
  }
  if (at < text.size()) out.append(text.substr(at));
  return out;
}

std::string without_url_notes(std::string_view text) {
  std::string out(text);
  re2::RE2::GlobalReplace(&out, url_note(), "");
  return out;
}

}  // namespace
}  // namespace error_redaction

std::string redact_provider_error(std::string_view text) {
  using namespace error_redaction;
  std::string redacted = without_url_notes(text);
  re2::RE2::GlobalReplace(&redacted, secret_token(), kRedacted);
  re2::RE2::GlobalReplace(&redacted, credential_pair(), R"(\1=[REDACTED])");
  re2::RE2::GlobalReplace(&redacted, web_url(), "[URL]");
  re2::RE2::GlobalReplace(&redacted, basic_value(), R"(\1 [REDACTED])");
  re2::RE2::GlobalReplace(&redacted, other_key_forms(), kRedacted);
  return redact_labelled_values(redacted);
}

std::string redact_error_urls(std::string_view text) {
  using namespace error_redaction;
  std::string redacted = without_url_notes(text);
  re2::RE2::GlobalReplace(&redacted, bare_url(), "***");
  return redact_provider_error(redacted);
}

}  // namespace orvane::net
