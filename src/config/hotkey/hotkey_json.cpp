#include "config/hotkey/hotkey_json.h"

namespace orvane::json {
namespace {

// The name alone, read the way every other closed list is read.
struct KeyByName {
  config::KeySpec key;
};

}  // namespace

template <>
struct Codec<KeyByName> {
  static KeyByName read(Source& source) {
    return {static_cast<config::KeySpec>(source.read_variant(config::key_names()))};
  }
  static void write(Sink& sink, KeyByName value) { Codec<config::KeySpec>::write(sink, value.key); }
};

config::KeySpec Codec<config::KeySpec>::read(Source& source) {
  if (source.peek() != Kind::object) return Codec<KeyByName>::read(source).key;
  Value variant = source.read_value();
  if (variant.size() == 1) {
    Value& unit = variant.begin().value();
    if (unit.is_object() && unit.empty()) unit = nullptr;
  }
  auto key = read_value<KeyByName>(variant);
  if (!key) source.fail(std::move(key.error()));
  return key->key;
}

}  // namespace orvane::json
