#pragma once
// Internal: the strict reader over JSON text, in one pass. Failures carry
// " at line L column C": the 1-based line and 1-based byte column of the last
// byte read, a line feed counting as the last byte of the line it ends.
//
// The codecs read text through this class itself (not the Source interface),
// so the steps every value takes are defined here, inline; the rarer ones and
// every failure are out of line.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "json/internal/byte_runs.h"
#include "json/internal/content.h"
#include "json/internal/source_overrides.h"
#include "json/internal/utf8.h"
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
  void read_string_into(std::string& out, std::string_view expecting) override;
  bool next_field_key(std::string_view& key, std::string_view likely) override;
  ORVANE_JSON_SOURCE_OVERRIDES;

 private:
  static constexpr int depth_budget = 128;

  static bool is_digit(int c) { return c >= '0' && c <= '9'; }
  int peek_byte() const { return index_ < text_.size() ? static_cast<unsigned char>(text_[index_]) : -1; }
  int next_byte() { return index_ < text_.size() ? static_cast<unsigned char>(text_[index_++]) : -1; }
  // Compact text and most values in pretty text start at once.
  void skip_whitespace() {
    if (index_ < text_.size() && static_cast<unsigned char>(text_[index_]) > ' ') return;
    skip_whitespace_run();
  }
  void skip_whitespace_run();
  // Skips whitespace (and a pending colon) and returns the next byte, or -1.
  [[gnu::always_inline]] int peek_value_byte() {
    if (colon_pending_) {
      if (index_ < text_.size() && text_[index_] == ':') {
        colon_pending_ = false;
        ++index_;
        // Pretty text: one space, then the value.
        if (text_.size() - index_ >= 2 && text_[index_] == ' ' && static_cast<unsigned char>(text_[index_ + 1]) > ' ') {
          ++index_;
        }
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
  // The same for the fixed messages of the inline steps, kept out of line.
  [[noreturn, gnu::cold]] void fail_peek(const char* message) const;

  void enter();
  void leave();
  // Steps to the next entry of the open object or array, past its comma:
  // false (the bracket consumed) when `close` ends the container.
  bool next_entry(char close, const char* eof_message, const char* separator_message);
  // Steps to the next key of the open object and past its opening quote.
  bool next_key_start();
  // next_field_key for the first key and every other layout.
  bool next_key_or(std::string_view& key, std::string_view likely);
  // Whether `likely` and a closing quote follow the opening quote at `quote`:
  // then they are the whole key, which has nothing to unescape or check.
  bool is_likely_key(const char* quote, std::string_view likely) const {
    const std::size_t n = likely.size();
    return text_.data() + text_.size() - quote > static_cast<std::ptrdiff_t>(n + 1) && quote[n + 1] == '"' &&
           same_short_text(std::string_view(quote + 1, n), likely);
  }
  void parse_ident(std::string_view rest);
  // The rest of "null", "true" or "false" after its first byte.
  void take_ident(std::string_view rest) {
    if (text_.size() - index_ >= rest.size() && text_.compare(index_, rest.size(), rest) == 0) {
      index_ += rest.size();
      return;
    }
    parse_ident(rest);
  }
  Number parse_number();
  // After the opening quote; appends the decoded text to `out` when given.
  void parse_string(std::string* out);
  // After the opening quote: the decoded text, in place when it has no
  // escapes (most keys and values), else in a scratch buffer. Valid until the
  // next string is read.
  std::string_view parse_string_view();
  // The same from the string's start when it has escapes.
  std::string_view parse_escaped_string_view();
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

inline Kind TextSource::peek() {
  switch (peek_value_byte()) {
    case 'n':
      return Kind::null;
    case 't':
    case 'f':
      return Kind::boolean;
    case '"':
      return Kind::string;
    case '[':
      return Kind::array;
    case '{':
      return Kind::object;
    case '-':
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9':
      return Kind::number;
    case -1:
      fail_peek("EOF while parsing a value");
    default:
      fail_peek("expected value");
  }
}

[[gnu::always_inline]] inline bool TextSource::take_null() {
  if (peek_value_byte() != 'n') return false;
  ++index_;
  take_ident("ull");
  return true;
}

inline bool TextSource::read_bool(std::string_view expecting) {
  switch (peek_value_byte()) {
    case 't':
      ++index_;
      take_ident("rue");
      return true;
    case 'f':
      ++index_;
      take_ident("alse");
      return false;
    default:
      invalid_type(expecting);
  }
}

inline Number TextSource::read_number(std::string_view expecting) {
  const int c = peek_value_byte();
  if (c != '-' && !is_digit(c)) invalid_type(expecting);
  // Most numbers are positive integers of a few digits: those end at once,
  // the rest (and every malformed number) take the whole parse.
  constexpr std::size_t exact_digits = 19;
  if (c != '0' && c != '-') {
    const std::size_t limit = std::min(text_.size(), index_ + exact_digits);
    std::size_t end = index_;
    std::uint64_t value = 0;
    for (; end < limit && is_digit(static_cast<unsigned char>(text_[end])); ++end) {
      value = value * 10 + static_cast<std::uint64_t>(text_[end] - '0');
    }
    const int after = end < text_.size() ? static_cast<unsigned char>(text_[end]) : -1;
    if (!is_digit(after) && after != '.' && after != 'e' && after != 'E') {
      index_ = end;
      Number out;
      out.u = value;
      return out;
    }
  }
  return parse_number();
}

inline std::string_view TextSource::parse_string_view() {
  const std::size_t start = index_;
  bool non_ascii = false;
  const std::size_t end = start + plain_run_length(text_.data() + start, text_.data() + text_.size(), non_ascii);
  if (end < text_.size() && text_[end] == '"') [[likely]] {
    index_ = end + 1;
    const std::string_view text = text_.substr(start, end - start);
    if (non_ascii && !is_valid_utf8(text)) fail_here("invalid unicode code point");
    return text;
  }
  return parse_escaped_string_view();
}

inline std::string TextSource::read_string(std::string_view expecting) {
  if (peek_value_byte() != '"') invalid_type(expecting);
  ++index_;
  return std::string(parse_string_view());
}

inline void TextSource::read_string_into(std::string& out, std::string_view expecting) {
  if (peek_value_byte() != '"') invalid_type(expecting);
  ++index_;
  const std::string_view text = parse_string_view();
  // A string too long for `out` is built at its size in one step, which
  // costs less than growing `out` to it.
  if (text.size() > out.capacity()) {
    out = std::string(text);
  } else {
    out.resize_and_overwrite(text.size(), [&](char* to, std::size_t size) {
      copy_short(to, text.data(), size);
      return size;
    });
  }
}

inline void TextSource::enter() {
  if (--remaining_depth_ == 0) fail_peek("recursion limit exceeded");
  ++index_;
  first_entry_ = true;
}

inline void TextSource::leave() {
  ++remaining_depth_;
  first_entry_ = false;
}

inline void TextSource::begin_object() {
  if (peek_value_byte() != '{') invalid_type("a map");
  enter();
}

inline void TextSource::begin_array() {
  if (peek_value_byte() != '[') invalid_type("a sequence");
  enter();
}

inline bool TextSource::next_entry(char close, const char* eof_message, const char* separator_message) {
  skip_whitespace();
  const int c = peek_byte();
  if (c < 0) fail_peek(eof_message);
  if (c == close) {
    ++index_;
    leave();
    return false;
  }
  if (first_entry_) {
    first_entry_ = false;
    return true;
  }
  if (c != ',') fail_peek(separator_message);
  ++index_;
  skip_whitespace();
  if (peek_byte() == close) fail_peek("trailing comma");
  if (peek_byte() < 0) fail_peek("EOF while parsing a value");
  return true;
}

inline bool TextSource::next_key_start() {
  if (!next_entry('}', "EOF while parsing an object", "expected `,` or `}`")) return false;
  if (peek_byte() != '"') fail_peek("key must be a string");
  ++index_;
  return true;
}

inline bool TextSource::next_key(std::string_view& key) {
  if (!next_key_start()) return false;
  key = parse_string_view();
  colon_pending_ = true;
  return true;
}

inline bool TextSource::next_field_key(std::string_view& key, std::string_view likely) {
  // After the first entry: pretty text's `,\n<indentation>"likely"` and
  // compact text's `,"likely"` in one step.
  if (!first_entry_ && index_ < text_.size() && text_[index_] == ',') {
    const char* end = text_.data() + text_.size();
    const char* p = text_.data() + index_ + 1;
    if (p < end && *p == '\n') p = after_indentation(p, end);
    if (p && p < end && *p == '"' && is_likely_key(p, likely)) {
      key = likely;
      index_ = static_cast<std::size_t>(p - text_.data()) + likely.size() + 2;
      colon_pending_ = true;
      return true;
    }
  }
  return next_key_or(key, likely);
}

inline bool TextSource::next_element() { return next_entry(']', "EOF while parsing a list", "expected `,` or `]`"); }

}  // namespace orvane::json
