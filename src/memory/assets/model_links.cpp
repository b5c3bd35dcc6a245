/*
 * Judges link targets by their text alone, without touching the file system. The small predicates
 * each test one property, and is_safe_model_link chains them: it decodes the target once, goes
 * through the refusals and leaves the decision on what remains to the scheme.
 */
#include "memory/assets/model_links.h"

#include "core/text.h"

namespace orvane::memory {

namespace {

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

bool is_slash(char c) { return c == '/' || c == '\\'; }

}  // namespace

int hex_digit_value(char c) {
  if (is_ascii_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool has_percent_escape(std::string_view text) {
  // Adding to i instead of subtracting from size() keeps texts shorter than three bytes from
  // wrapping around.
  for (std::size_t i = 0; i + 2 < text.size(); ++i) {
    if (text[i] == '%' && hex_digit_value(text[i + 1]) >= 0 && hex_digit_value(text[i + 2]) >= 0) return true;
  }
  return false;
}

bool has_control_character(std::string_view text) {
  // Tests characters, not bytes: the bytes 80 to 9F also occur inside ordinary UTF-8 letters, such
  // as C3 80 for "À".
  for (const char32_t c : core::decode_chars(text)) {
    if (c <= 0x1F || (c >= 0x7F && c <= 0x9F)) return true;
  }
  return false;
}

bool is_attachment_link(std::string_view text) {
  return text.starts_with("./assets/") || text.starts_with("./.assets/") || text.starts_with("assets/") ||
         text.starts_with(".assets/");
}

// A single pass that never rereads its output: "%2541" becomes "%41", not "A".
std::optional<std::string> percent_decode_utf8(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex_digit_value(text[i + 1]) >= 0 && hex_digit_value(text[i + 2]) >= 0) {
      decoded += static_cast<char>(hex_digit_value(text[i + 1]) * 16 + hex_digit_value(text[i + 2]));
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  if (!core::checked_utf8(decoded)) return std::nullopt;
  return decoded;
}

std::string decode_link_text(std::string_view text) { return percent_decode_utf8(text).value_or(std::string(text)); }

bool has_parent_segment(std::string_view text) {
  std::size_t start = 0;
  // Runs one step past the last character so that the final segment is compared too, as in "a/..".
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || is_slash(text[i])) {
      if (text.substr(start, i - start) == "..") return true;
      start = i + 1;
    }
  }
  return false;
}

std::optional<std::string> link_scheme(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  const std::string_view scheme = text.substr(0, colon);
  if (!is_ascii_letter(scheme.front())) return std::nullopt;
  // A colon further along a path is no scheme: "notes/a:b" fails here on the slash.
  for (const char c : scheme) {
    if (!is_ascii_letter(c) && !is_ascii_digit(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
  }
  return core::ascii_lower(scheme);
}

bool is_safe_model_link(std::string_view text, bool strict) {
  if (has_control_character(text)) return false;
  const std::string decoded = decode_link_text(text);
  const std::string_view d = core::trim_white_space(decoded);
  // An escape that survives decoding was encoded twice, like "%252e", and would hide its real
  // characters from the tests below.
  if (has_percent_escape(d)) return false;
  if (d.starts_with('/') || d.starts_with('\\') || d.starts_with("~/") || d.starts_with("~\\")) return false;
  if (d.size() > 2 && is_ascii_letter(d[0]) && d[1] == ':' && is_slash(d[2])) return false;
  if (has_parent_segment(d)) return false;
  const auto scheme = link_scheme(d);
  // No scheme means a relative target, which is acceptable for a link but not for an image.
  if (!scheme) return !strict;
  if (*scheme == "http" || *scheme == "https") return true;
  if (*scheme == "mailto" || *scheme == "tel") return !strict;
  return false;
}

}  // namespace orvane::memory
