#pragma once
// The free JSON value (request bodies, IPC arguments, event payloads) and the
// small vocabulary the readers share.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace orvane::json {

// Objects hold one member per key, in ascending byte order of the keys; numbers
// keep their kind (unsigned, signed, floating point).
using Value = nlohmann::json;

enum class Kind : std::uint8_t { null, boolean, number, string, array, object };

// A JSON number as read: non-negative integers are u64, negative ones i64, and
// anything with a fraction, an exponent or beyond 64 bits is f64.
struct Number {
  enum class Type : std::uint8_t { u64, i64, f64 };
  Type type = Type::u64;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double f = 0;
};

// The member `name` of an object; null when `value` is no object or lacks it.
inline const Value* find_member(const Value& value, std::string_view name) {
  if (!value.is_object()) return nullptr;
  const auto found = value.find(name);
  return found == value.end() ? nullptr : &*found;
}

// The member `name` when it is a string; null otherwise.
inline const std::string* find_string(const Value& value, std::string_view name) {
  const Value* member = find_member(value, name);
  return member && member->is_string() ? &member->get_ref<const std::string&>() : nullptr;
}

// The value an RFC 6901 pointer names ("/choices/0/message"); null when it
// names nothing. The pointer is a constant of the caller: a malformed one is
// a fault of the code, not of the value.
inline const Value* find_pointer(const Value& value, const Value::json_pointer& pointer) {
  return value.contains(pointer) ? &value.at(pointer) : nullptr;
}

inline const std::string* find_string_at(const Value& value, const Value::json_pointer& pointer) {
  const Value* found = find_pointer(value, pointer);
  return found && found->is_string() ? &found->get_ref<const std::string&>() : nullptr;
}

}  // namespace orvane::json
