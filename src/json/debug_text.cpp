#include "json/debug_text.h"

#include "json/internal/content.h"

namespace orvane::json {

std::string debug_value(const Value& value) {
  std::string out;
  switch (value.type()) {
    case Value::value_t::null:
      return "Null";
    case Value::value_t::boolean:
      return value.get<bool>() ? "Bool(true)" : "Bool(false)";
    case Value::value_t::number_unsigned:
      return "Number(" + std::to_string(value.get<std::uint64_t>()) + ")";
    case Value::value_t::number_integer:
      return "Number(" + std::to_string(value.get<std::int64_t>()) + ")";
    case Value::value_t::number_float:
      out = "Number(";
      append_debug_double(out, value.get<double>());
      return out + ")";
    case Value::value_t::string:
      return "String(" + core::debug_quoted(value.get_ref<const std::string&>()) + ")";
    case Value::value_t::array:
      out = "Array [";
      for (std::size_t i = 0; i < value.size(); ++i) out += (i ? ", " : "") + debug_value(value[i]);
      return out + "]";
    case Value::value_t::object: {
      out = "Object {";
      bool first = true;
      for (const auto& [key, item] : value.items()) {
        out += (first ? "" : ", ") + core::debug_quoted(key) + ": " + debug_value(item);
        first = false;
      }
      return out + "}";
    }
    default:
      return "Null";
  }
}

}  // namespace orvane::json
