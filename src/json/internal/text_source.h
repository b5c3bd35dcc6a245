#pragma once
// Internal: the strict reader over JSON text, in one pass. Failures carry
// " at line L column C": the 1-based line and 1-based byte column of the last
// byte read, a line feed counting as the last byte of the line it ends.
#include <string>
#include <string_view>

#include "json/internal/content.h"
#include "json/internal/source_overrides.h"
#include "json/source.h"

namespace orvane::json {

class TextSource final : public Source {
 public:
  explicit TextSource(std::string_view text) : text_(text) {}

  // After the value only whitespace may follow.
  void finish();
  // " at line L column C" for where the reader stands now.
  std::string position_suffix() const { return position_at(index_); }

  std::optional<std::size_t> text_offset() const override { return index_; }
  ORVANE_JSON_SOURCE_OVERRIDES;

 private:
  static constexpr int depth_budget = 128;

  int peek_byte() const { return index_ < text_.size() ? static_cast<unsigned char>(text_[index_]) : -1; }
  int next_byte() { return index_ < text_.size() ? static_cast<unsigned char>(text_[index_++]) : -1; }
  // Compact text and most values in pretty text start at once.
  void skip_whitespace() {
    if (index_ < text_.size() && static_cast<unsigned char>(text_[index_]) > ' ') return;
    skip_whitespace_run();
  }
  void skip_whitespace_run();
  // Skips whitespace (and a pending colon) and returns the next byte, or -1.
  int peek_value_byte() {
    if (colon_pending_) {
      if (index_ < text_.size() && text_[index_] == ':') {
        colon_pending_ = false;
        ++index_;
      } else {
        take_colon();
      }
    }
    skip_whitespace();
    return peek_byte();
  }
  // The colon after a key, past whitespace before it.
  void take_colon();
  std::string position_at(std::size_t consumed) const;
  [[noreturn]] void fail_at(std::size_t index, std::string message) const;
  // Failure at the last byte read / including the byte looked at.
  [[noreturn]] void fail_here(std::string message) const { fail_at(index_, std::move(message)); }
  [[noreturn]] void fail_peek(std::string message) const;

  void enter();
  void leave();
  // Steps to the next entry of the open object or array, past its comma:
  // false (the bracket consumed) when `close` ends the container.
  bool next_entry(char close, const char* eof_message, const char* separator_message);
  void parse_ident(std::string_view rest);
  Number parse_number();
  // After the opening quote; appends the decoded text to `out` when given.
  void parse_string(std::string* out);
  // After the opening quote: the decoded text, in place when it has no
  // escapes (most keys and values), else in a scratch buffer. Valid until the
  // next string is read.
  std::string_view parse_string_view();
  void parse_escape(std::string* out);
  std::uint16_t parse_hex4();
  std::size_t parse_variant_name(std::span<const std::string_view> names);
  Content parse_content();
  void add_member(Content& object, std::string_view key);

  std::string_view text_;
  std::size_t index_ = 0;
  int remaining_depth_ = depth_budget;
  bool colon_pending_ = false;
  // Whether the innermost open container has had no entry yet; the enclosing
  // ones have had one each (the container itself), so no stack is needed.
  bool first_entry_ = false;
  std::string scratch_;
};

}  // namespace orvane::json
