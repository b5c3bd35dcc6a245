#pragma once
// The small vocabulary the answer readers of every wire format share. All
// lenient: what is missing or of another type reads as nothing.
#include <string>
#include <string_view>

#include "json/value.h"

namespace orvane::ai::wire {

// The JSON module, which an `ai::json` of nlohmann's would hide here.
namespace json = ::orvane::json;

// `value` is an object whose "type" is the string `type`.
bool has_type(const json::Value& value, std::string_view type);

// The array `pointer` names; an empty one when it names none.
const json::Value& array_at(const json::Value& value, const json::Value::json_pointer& pointer);

// A string as it is; an array or an object ("text", "content", "reasoning",
// "summary") as the concatenation of its parts; anything else empty.
std::string value_text(const json::Value& value);

// The "text" strings of the elements `chosen` keeps, joined without separator.
template <class Chosen>
std::string joined_texts(const json::Value& elements, Chosen&& chosen) {
  std::string joined;
  for (const auto& element : elements) {
    const std::string* text = json::find_string(element, "text");
    if (text && chosen(element)) joined += *text;
  }
  return joined;
}

// The text (value_text) of `member` of the elements `chosen` keeps, joined.
template <class Chosen>
std::string joined_values(const json::Value& elements, std::string_view member, Chosen&& chosen) {
  std::string joined;
  for (const auto& element : elements) {
    const json::Value* value = json::find_member(element, member);
    if (value && chosen(element)) joined += value_text(*value);
  }
  return joined;
}

}  // namespace orvane::ai::wire
