#include "memory/parser/frontmatter_scan.h"

#include <array>
#include <vector>

#include "json/read_write.h"

namespace orvane::memory {

namespace frontmatter_scan {

constexpr std::string_view kIndicators = "-?:,[]{}#&*!|>'\"%@`";

bool is_key_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Bytes this scan leaves to the parser wherever they are: ASCII controls
// (line ends are split off before), and characters YAML treats apart (C1
// controls with the next line, line and paragraph separators, byte-order
// marks, non-characters).
bool has_unusual_bytes(std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 && c != '\n' && c != '\r') return true;
    if (byte == 0x7F) return true;
  }
  constexpr std::array<std::string_view, 4> kApart = {"\xE2\x80\xA8", "\xE2\x80\xA9", "\xEF\xBB\xBF", "\xEF\xBF\xBE"};
  for (const std::string_view apart : kApart)
    if (text.find(apart) != std::string_view::npos) return true;
  if (text.find("\xEF\xBF\xBF") != std::string_view::npos) return true;
  for (std::size_t at = text.find('\xC2'); at != std::string_view::npos; at = text.find('\xC2', at + 1)) {
    if (at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) < 0xA0) return true;
  }
  return !json::is_valid_utf8(text);
}

// A quoted scalar filling the rest of its line (trailing spaces aside):
// double quotes without escapes, or single quotes with '' for a quote.
std::optional<std::string> quoted_scalar(std::string_view value) {
  const char quote = value.front();
  std::string out;
  std::size_t at = 1;
  while (true) {
    const std::size_t next = value.find(quote, at);
    if (next == std::string_view::npos) return std::nullopt;
    const std::string_view run = value.substr(at, next - at);
    if (quote == '"' && run.find('\\') != std::string_view::npos) return std::nullopt;
    out.append(run);
    if (quote == '\'' && next + 1 < value.size() && value[next + 1] == '\'') {
      out.push_back('\'');
      at = next + 2;
      continue;
    }
    if (value.find_first_not_of(' ', next + 1) != std::string_view::npos) return std::nullopt;
    return out;
  }
}

// A plain scalar on one line: no indicator first, no comment, no ": " and
// no trailing ":" (which would open a mapping).
bool is_simple_plain(std::string_view value) {
  if (kIndicators.find(value.front()) != std::string_view::npos) return false;
  for (std::size_t at = 0; at < value.size(); ++at) {
    const char c = value[at];
    if (c == '#' && value[at - 1] == ' ') return false;
    if (c == ':' && (at + 1 == value.size() || value[at + 1] == ' ')) return false;
  }
  return true;
}

bool is_null_plain(std::string_view value) {
  return value == "~" || value == "null" || value == "Null" || value == "NULL";
}

}  // namespace frontmatter_scan

std::optional<FrontmatterDescription> scan_simple_frontmatter(std::string_view yaml) {
  using namespace frontmatter_scan;
  if (has_unusual_bytes(yaml)) return std::nullopt;
  std::vector<std::string_view> keys;
  std::optional<std::string> description;
  bool first_line = true;
  while (!yaml.empty() || first_line) {
    const std::size_t end = yaml.find('\n');
    std::string_view line = yaml.substr(0, end);
    yaml.remove_prefix(end == std::string_view::npos ? yaml.size() : end + 1);
    // The parser takes a carriage return that ends the block (no line feed
    // after it) into a plain value on that line.
    const bool kept_return = end == std::string_view::npos && line.ends_with('\r');
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.find('\r') != std::string_view::npos) return std::nullopt;
    // The rest of the opening dashes' line.
    if (first_line) {
      first_line = false;
      if (!line.empty()) return std::nullopt;
      continue;
    }
    if (line.empty()) continue;
    std::size_t key_end = 0;
    while (key_end < line.size() && is_key_char(line[key_end])) ++key_end;
    if (key_end == 0 || key_end == line.size() || line[key_end] != ':') return std::nullopt;
    const std::string_view key = line.substr(0, key_end);
    for (const std::string_view seen : keys)
      if (seen == key) return std::nullopt;
    keys.push_back(key);
    std::string_view value = line.substr(key_end + 1);
    if (!value.empty() && value.front() != ' ') return std::nullopt;
    const std::size_t value_start = value.find_first_not_of(' ');
    value = value_start == std::string_view::npos ? std::string_view{} : value.substr(value_start);
    const std::string_view spaced = value;
    value = value.substr(0, value.find_last_not_of(' ') + 1);
    std::optional<std::string> scalar;
    if (kept_return) {
      if (value.empty() || value.front() == '"' || value.front() == '\'' || !is_simple_plain(value)) return std::nullopt;
      scalar = std::string(spaced) + '\r';
    } else if (value.empty() || is_null_plain(value)) {
      scalar = std::nullopt;
    } else if (value.front() == '"' || value.front() == '\'') {
      scalar = quoted_scalar(value);
      if (!scalar) return std::nullopt;
    } else if (is_simple_plain(value)) {
      scalar = std::string(value);
    } else {
      return std::nullopt;
    }
    if (key == "description") description = std::move(scalar);
  }
  // A block of blank lines alone is no mapping, which the parser says.
  if (keys.empty()) return std::nullopt;
  return FrontmatterDescription(std::move(description));
}

}  // namespace orvane::memory
