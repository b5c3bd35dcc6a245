#pragma once
// Internal: the pretty and compact text writers.
#include <concepts>
#include <cstddef>
#include <string>

#include "json/internal/output_buffer.h"
#include "json/sink.h"

namespace orvane::json {

class TextSink final : public Sink {
 public:
  explicit TextSink(bool pretty) : pretty_(pretty) {}
  void reserve(std::size_t bytes) { out_.reserve(bytes); }
  std::string take() { return out_.take(); }

  void begin_object() override { open('{'); }
  void key(std::string_view key) override;
  void plain_key(std::string_view key) override;
  void end_object() override { close('}'); }
  void begin_array() override { open('['); }
  void end_array() override { close(']'); }
  void null() override;
  void boolean(bool value) override;
  void unsigned_number(std::uint64_t value) override;
  void signed_number(std::int64_t value) override;
  void double_number(double value) override;
  void float_number(float value) override;
  void string(std::string_view value) override;
  void value(const Value& value) override;

 private:
  void open(char bracket);
  void close(char bracket);
  // Separator and indentation before an array element (nothing after a key).
  void before_value();
  void new_line();
  // The comma and line break before a key.
  void before_key();
  void append_string(std::string_view text);
  // False (with nothing appended) when `text` is not well-formed UTF-8.
  bool append_valid_string(std::string_view text);
  void append_integer(std::integral auto value);

  bool pretty_;
  OutputBuffer out_;
  std::size_t depth_ = 0;  // open containers
  // Nothing written yet into the innermost open container; the enclosing ones
  // each hold at least that container, so no stack is needed.
  bool empty_ = true;
  bool after_key_ = false;
};

}  // namespace orvane::json
