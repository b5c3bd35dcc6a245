#pragma once
// Internal: the writer that builds a Value.
#include <string>
#include <vector>

#include "json/sink.h"

namespace orvane::json {

class TreeSink final : public Sink {
 public:
  Value take() { return std::move(root_); }

  void begin_object() override;
  void key(std::string_view key) override { key_ = key; }
  void end_object() override { open_.pop_back(); }
  void begin_array() override;
  void end_array() override { open_.pop_back(); }
  void null() override { slot() = nullptr; }
  void boolean(bool value) override { slot() = value; }
  void unsigned_number(std::uint64_t value) override { slot() = value; }
  void signed_number(std::int64_t value) override { slot() = value; }
  void double_number(double value) override;
  void float_number(float value) override { double_number(static_cast<double>(value)); }
  void string(std::string_view value) override { slot() = std::string(value); }
  void value(const Value& value) override;

 private:
  // Where the next value goes: the root, the pending key of the open object,
  // or a new element of the open array.
  Value& slot();

  Value root_;
  std::vector<Value*> open_;
  std::string key_;
};

}  // namespace orvane::json
