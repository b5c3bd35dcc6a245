#include "json/internal/text_sink.h"

#include <array>
#include <charconv>
#include <cmath>

#include "json/internal/plain_run.h"
#include "json/internal/utf8.h"
#include "json/number_format.h"

namespace orvane::json {

void TextSink::new_line() {
  // A line feed and the indentation in one copy, for all but the deepest nesting.
  static constexpr auto indented = [] {
    std::array<char, 129> text{};
    text.fill(' ');
    text[0] = '\n';
    return text;
  }();
  const std::size_t width = 1 + 2 * depth_;
  if (width <= indented.size()) {
    out_.append(indented.data(), width);
  } else {
    out_ += '\n';
    out_.append(width - 1, ' ');
  }
}

void TextSink::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (depth_ == 0) return;
  if (!empty_) out_ += ',';
  empty_ = false;
  if (pretty_) new_line();
}

void TextSink::open(char bracket) {
  before_value();
  out_ += bracket;
  ++depth_;
  empty_ = true;
}

void TextSink::close(char bracket) {
  --depth_;
  if (pretty_ && !empty_) new_line();
  out_ += bracket;
  empty_ = false;
}

void TextSink::key(std::string_view key) {
  if (!empty_) out_ += ',';
  empty_ = false;
  if (pretty_) new_line();
  append_string(key);
  out_ += pretty_ ? ": " : ":";
  after_key_ = true;
}

void TextSink::null() {
  before_value();
  out_ += "null";
}

void TextSink::boolean(bool value) {
  before_value();
  out_ += value ? "true" : "false";
}

void TextSink::unsigned_number(std::uint64_t value) {
  before_value();
  append_integer(value);
}

void TextSink::signed_number(std::int64_t value) {
  before_value();
  append_integer(value);
}

void TextSink::append_integer(std::integral auto value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out_.append(digits, end);
}

void TextSink::double_number(double value) {
  before_value();
  if (std::isfinite(value)) {
    append_double(out_, value);
  } else {
    out_ += "null";
  }
}

void TextSink::float_number(float value) {
  before_value();
  if (std::isfinite(value)) {
    append_float(out_, value);
  } else {
    out_ += "null";
  }
}

void TextSink::string(std::string_view value) {
  before_value();
  append_string(value);
}

void TextSink::append_string(std::string_view text) {
  if (append_valid_string(text)) return;
  // Text that is not UTF-8 (a window title from the system, say) is written
  // with replacement characters, so that every file written reads back.
  std::string repaired;
  append_utf8_lossy(repaired, text);
  append_valid_string(repaired);
}

bool TextSink::append_valid_string(std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  const std::size_t start = out_.size();
  out_ += '"';
  const char* p = text.data();
  const char* end = p + text.size();
  while (true) {
    bool non_ascii = false;
    const std::size_t plain = plain_run_length(p, end, non_ascii);
    // Runs split only at ASCII bytes, so checking each run checks the whole text.
    if (non_ascii && !is_valid_utf8({p, plain})) {
      out_.resize(start);
      return false;
    }
    out_.append(p, plain);
    p += plain;
    if (p == end) break;
    const auto byte = static_cast<unsigned char>(*p++);
    switch (byte) {
      case '"':
        out_ += "\\\"";
        break;
      case '\\':
        out_ += "\\\\";
        break;
      case '\b':
        out_ += "\\b";
        break;
      case '\f':
        out_ += "\\f";
        break;
      case '\n':
        out_ += "\\n";
        break;
      case '\r':
        out_ += "\\r";
        break;
      case '\t':
        out_ += "\\t";
        break;
      default:
        out_ += "\\u00";
        out_ += hex[byte >> 4];
        out_ += hex[byte & 0xF];
    }
  }
  out_ += '"';
  return true;
}

void TextSink::value(const Value& value) {
  switch (value.type()) {
    case Value::value_t::boolean:
      boolean(value.get<bool>());
      break;
    case Value::value_t::number_unsigned:
      unsigned_number(value.get<std::uint64_t>());
      break;
    case Value::value_t::number_integer:
      signed_number(value.get<std::int64_t>());
      break;
    case Value::value_t::number_float:
      double_number(value.get<double>());
      break;
    case Value::value_t::string:
      string(value.get_ref<const std::string&>());
      break;
    case Value::value_t::array:
      begin_array();
      for (const auto& item : value) this->value(item);
      end_array();
      break;
    case Value::value_t::object:
      begin_object();
      for (const auto& [name, item] : value.items()) {
        key(name);
        this->value(item);
      }
      end_object();
      break;
    default:
      null();
      break;
  }
}

}  // namespace orvane::json
