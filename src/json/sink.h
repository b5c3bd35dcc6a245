#pragma once
// Where writers put their values: pretty text, compact text or a Value tree.
#include <cstdint>
#include <string_view>

#include "json/value.h"

namespace orvane::json {

class Sink {
 public:
  virtual ~Sink() = default;
  virtual void begin_object() = 0;
  virtual void key(std::string_view key) = 0;
  // A key known to need no escaping (a field table's): printable ASCII
  // without quotes or backslashes.
  virtual void plain_key(std::string_view key) { this->key(key); }
  virtual void end_object() = 0;
  virtual void begin_array() = 0;
  virtual void end_array() = 0;
  virtual void null() = 0;
  virtual void boolean(bool value) = 0;
  virtual void unsigned_number(std::uint64_t value) = 0;
  virtual void signed_number(std::int64_t value) = 0;
  // Non-finite numbers are written as null.
  virtual void double_number(double value) = 0;
  // Text forms use the float's own shortest digits; the Value tree holds it widened.
  virtual void float_number(float value) = 0;
  virtual void string(std::string_view value) = 0;
  virtual void value(const Value& value) = 0;
};

}  // namespace orvane::json
