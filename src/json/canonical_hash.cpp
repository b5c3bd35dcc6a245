#include "json/canonical_hash.h"

namespace orvane::json {

void hash_json_value(const Value& value, core::SipHasher13& hasher) {
  switch (value.type()) {
    case Value::value_t::null:
    case Value::value_t::discarded:
      hasher.write_byte(0);
      return;
    case Value::value_t::boolean:
      hasher.write_byte(1);
      hasher.write_byte(value.get<bool>() ? 1 : 0);
      return;
    case Value::value_t::number_integer:
    case Value::value_t::number_unsigned:
    case Value::value_t::number_float:
      hasher.write_byte(2);
      hasher.write(value.dump());
      hasher.write_byte(0xFF);
      return;
    case Value::value_t::string:
      hasher.write_byte(3);
      hasher.write(value.get_ref<const std::string&>());
      hasher.write_byte(0xFF);
      return;
    case Value::value_t::array:
      hasher.write_byte(4);
      hasher.write_u64_le(value.size());
      for (const Value& element : value) hash_json_value(element, hasher);
      return;
    case Value::value_t::object:
      hasher.write_byte(5);
      hasher.write_u64_le(value.size());
      for (auto it = value.begin(); it != value.end(); ++it) {  // keys sorted already
        hasher.write(it.key());
        hasher.write_byte(0xFF);
        hash_json_value(*it, hasher);
      }
      return;
    case Value::value_t::binary:
      hasher.write_byte(6);
      return;
  }
}

std::uint64_t json_value_hash(const Value& value) {
  core::SipHasher13 hasher;
  hash_json_value(value, hasher);
  return hasher.finish();
}

}  // namespace orvane::json
