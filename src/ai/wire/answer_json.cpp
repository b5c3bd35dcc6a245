/*
 * Lenient lookups that give false, an empty array or an empty string for absent values, so the
 * readers can loop and join unchecked.
 */
#include "ai/wire/answer_json.h"

namespace orvane::ai::wire {

bool has_type(const json::Value& value, std::string_view type) {
  const std::string* found = json::find_string(value, "type");
  return found && *found == type;
}

const json::Value& array_at(const json::Value& value, const json::Value::json_pointer& pointer) {
  // Static, because the caller keeps a reference to it after the return.
  static const json::Value empty = json::Value::array();
  const json::Value* found = json::find_pointer(value, pointer);
  return found && found->is_array() ? *found : empty;
}

std::string value_text(const json::Value& value) {
  if (value.is_string()) return value.get<std::string>();
  std::string joined;
  if (value.is_array()) {
    for (const auto& item : value) joined += value_text(item);
  } else if (value.is_object()) {
    // This list sets the order: {"content":"b","text":"a"} reads as "ab".
    for (const char* key : {"text", "content", "reasoning", "summary"}) {
      if (const json::Value* member = json::find_member(value, key)) joined += value_text(*member);
    }
  }
  return joined;
}

}  // namespace orvane::ai::wire
