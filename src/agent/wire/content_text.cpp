/*
 * Reduces message content of any JSON shape to one string.
 */
#include "agent/wire/content_text.h"

#include "json/read_write.h"

namespace orvane::agent {

std::optional<std::string> content_text(const json::Value* content) {
  if (!content) return std::nullopt;
  if (content->is_string()) return content->get<std::string>();
  if (!content->is_array()) return json::write_compact(*content);
  std::string joined;
  bool first = true;
  for (const auto& part : *content) {
    const std::string* text = json::find_string(part, "text");
    // An array without any text gives "", not none. The flag, not the length of the result,
    // decides on the separator, so the texts "" and "a" give "\na".
    if (!text) continue;
    if (!first) joined += '\n';
    joined += *text;
    first = false;
  }
  return joined;
}

}  // namespace orvane::agent
