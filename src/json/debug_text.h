#pragma once
// Debug-style texts for log lines: None / Some(…), quoted strings,
// `Name { field: value, … }` for records, [a, b] for lists.
//   debug_text(std::optional<std::string>("mic"))  -> Some("mic")
//   DebugStruct("MouseTriggerConfig").field("legacy_enabled", c.legacy_enabled).finish()
// Records with a field table print their keys by default; use DebugStruct
// where the log names fields differently from the stored keys. Enums print
// their stored names, or EnumTraits<E>::debug_names (same order as the
// variants) where the log names them otherwise ("middle" stored, Middle logged).
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/text.h"
#include "json/number_format.h"
#include "json/record.h"

namespace orvane::json {

std::string debug_value(const Value& value);

template <class T>
std::string debug_text(const T& value);

namespace detail {
template <class T>
void append_debug(std::string& out, const T& value) {
  if constexpr (std::is_same_v<T, bool>) {
    out += value ? "true" : "false";
  } else if constexpr (std::is_integral_v<T>) {
    out += std::to_string(value);
  } else if constexpr (std::is_same_v<T, double>) {
    append_debug_double(out, value);
  } else if constexpr (std::is_same_v<T, float>) {
    append_debug_float(out, value);
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    out += core::debug_quoted(value);
  } else if constexpr (std::is_same_v<T, Value>) {
    out += debug_value(value);
  } else if constexpr (is_optional<T>::value) {
    if (!value) {
      out += "None";
      return;
    }
    out += "Some(";
    append_debug(out, *value);
    out += ')';
  } else if constexpr (NamedEnum<T>) {
    constexpr auto& variants = EnumTraits<T>::variants;
    for (std::size_t i = 0; i < std::size(variants); ++i) {
      if (variants[i].first != value) continue;
      if constexpr (requires { EnumTraits<T>::debug_names; }) {
        out += EnumTraits<T>::debug_names[i];
      } else {
        out += variants[i].second;
      }
    }
  } else if constexpr (Record<T>) {
    out += RecordTraits<T>::name;
    bool first = true;
    for_each_entry<T>([&](const auto& entry) {
      if constexpr (is_entry<decltype(entry)>(EntryKind::field)) {
        out += first ? " { " : ", ";
        first = false;
        out += entry.key;
        out += ": ";
        append_debug(out, value.*entry.member);
      }
    });
    if (!first) out += " }";
  } else if constexpr (requires { value.begin()->first; }) {
    out += '{';
    bool first = true;
    for (const auto& [key, item] : value) {
      if (!first) out += ", ";
      first = false;
      append_debug(out, key);
      out += ": ";
      append_debug(out, item);
    }
    out += '}';
  } else {
    out += '[';
    bool first = true;
    for (const auto& item : value) {
      if (!first) out += ", ";
      first = false;
      append_debug(out, item);
    }
    out += ']';
  }
}
}  // namespace detail

template <class T>
std::string debug_text(const T& value) {
  std::string out;
  detail::append_debug(out, value);
  return out;
}

class DebugStruct {
 public:
  explicit DebugStruct(std::string_view name) : text_(name) {}
  template <class T>
  DebugStruct& field(std::string_view name, const T& value) {
    text_ += fields_ == 0 ? " { " : ", ";
    ++fields_;
    text_ += name;
    text_ += ": ";
    detail::append_debug(text_, value);
    return *this;
  }
  std::string finish() { return fields_ == 0 ? text_ : text_ + " }"; }

 private:
  std::string text_;
  int fields_ = 0;
};

}  // namespace orvane::json
