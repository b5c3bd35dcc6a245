/*
 * Escapes text for XML-like markup and folds several lines into one. Both are single passes that
 * build a new string and leave the input alone.
 */
#include "agent/prompt_text.h"

#include <algorithm>

#include "core/text.h"

namespace orvane::agent {

namespace prompt_text {

// Each input character is handled once, so the "&" of an entity just written is not escaped again.
// `quotes` selects whether both quote marks are replaced too.
std::string escape(std::string_view text, bool quotes) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += quotes ? "&quot;" : "\""; break;
      case '\'': out += quotes ? "&apos;" : "'"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace prompt_text

std::string escape_xml(std::string_view text) { return prompt_text::escape(text, true); }
std::string escape_xml_text(std::string_view text) { return prompt_text::escape(text, false); }

std::string compact_lines(std::string_view text) {
  std::string joined;
  std::size_t start = 0;
  // `<=` with `end + 1` lets the loop finish after the last line, newline or not. " a \n\n b "
  // gives "a b".
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = core::trim_white_space(text.substr(start, end - start));
    if (!line.empty()) {
      if (!joined.empty()) joined += ' ';
      joined += line;
    }
    start = end + 1;
  }
  return joined;
}

}  // namespace orvane::agent
