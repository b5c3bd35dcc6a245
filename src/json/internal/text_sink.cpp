#include "json/internal/text_sink.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

#include "json/internal/byte_runs.h"
#include "json/internal/utf8.h"
#include "json/number_format.h"

namespace orvane::json {
namespace {

// The escape of a quote, a backslash or a control byte.
std::string_view escape_of(unsigned char byte) {
  switch (byte) {
    case '"':
      return "\\\"";
    case '\\':
      return "\\\\";
    case '\b':
      return "\\b";
    case '\f':
      return "\\f";
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    case '\t':
      return "\\t";
    default:
      break;
  }
  static constexpr auto unicode_escapes = [] {
    constexpr char hex[] = "0123456789abcdef";
    std::array<std::array<char, 6>, 0x20> escapes{};
    for (std::size_t c = 0; c < escapes.size(); ++c) escapes[c] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
    return escapes;
  }();
  return {unicode_escapes[byte].data(), unicode_escapes[byte].size()};
}

// A line feed and the indentation, copied in one go for all but the deepest nesting.
constexpr auto indented = [] {
  std::array<char, 129> text{};
  text.fill(' ');
  text[0] = '\n';
  return text;
}();
// Line breaks up to this width are copied as this many bytes, a fixed-size
// copy that compiles to a few stores; the bytes past the width are
// overwritten by what follows.
constexpr std::size_t kFixedLineBreak = 64;

}  // namespace

void TextSink::new_line() {
  const std::size_t width = 1 + 2 * depth_;
  if (width <= indented.size()) {
    out_.put(indented.data(), width);
  } else {
    out_.put('\n');
    std::memset(out_.room(width - 1), ' ', width - 1);
    out_.commit(width - 1);
  }
}

void TextSink::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (depth_ == 0) return;
  if (!empty_) out_.put(',');
  empty_ = false;
  if (pretty_) new_line();
}

void TextSink::open(char bracket) {
  before_value();
  out_.put(bracket);
  ++depth_;
  empty_ = true;
}

void TextSink::close(char bracket) {
  --depth_;
  if (pretty_ && !empty_) new_line();
  out_.put(bracket);
  empty_ = false;
}

void TextSink::before_key() {
  if (!empty_) out_.put(',');
  empty_ = false;
  if (pretty_) new_line();
}

void TextSink::key(std::string_view key) {
  before_key();
  append_string(key);
  out_.put(pretty_ ? std::string_view(": ") : std::string_view(":"));
  after_key_ = true;
}

void TextSink::plain_key(std::string_view key) {
  // The comma, the line break, the quotes, the key and the colon in one go.
  const std::size_t width = pretty_ ? 1 + 2 * depth_ : 0;
  const std::size_t comma = empty_ ? 0 : 1;
  empty_ = false;
  const std::size_t length = comma + width + key.size() + (pretty_ ? 4 : 3);
  char* text = out_.room(length + kFixedLineBreak);
  *text = ',';
  text += comma;
  if (width <= kFixedLineBreak) [[likely]] {
    std::memcpy(text, indented.data(), kFixedLineBreak);
  } else {
    text[0] = '\n';
    std::memset(text + 1, ' ', width - 1);
  }
  text += width;
  *text++ = '"';
  copy_short(text, key.data(), key.size());
  text += key.size();
  std::memcpy(text, "\": ", 3);
  out_.commit(length);
  after_key_ = true;
}

void TextSink::null() {
  before_value();
  out_.put("null");
}

void TextSink::boolean(bool value) {
  before_value();
  out_.put(value ? std::string_view("true") : std::string_view("false"));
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
  constexpr std::size_t longest = 20;  // "-9223372036854775808"
  char* digits = out_.room(longest);
  out_.commit(static_cast<std::size_t>(std::to_chars(digits, digits + longest, value).ptr - digits));
}

void TextSink::double_number(double value) {
  before_value();
  if (!std::isfinite(value)) return out_.put("null");
  char* text = out_.room(longest_number_text);
  out_.commit(static_cast<std::size_t>(write_double(text, value) - text));
}

void TextSink::float_number(float value) {
  before_value();
  if (!std::isfinite(value)) return out_.put("null");
  char* text = out_.room(longest_number_text);
  out_.commit(static_cast<std::size_t>(write_float(text, value) - text));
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
  const std::size_t start = out_.size();
  out_.put('"');
  const char* p = text.data();
  const char* end = p + text.size();
  while (true) {
    // Each plain run is copied as it is scanned; escapes are rare.
    bool non_ascii = false;
    char* to = out_.room(static_cast<std::size_t>(end - p));
    const std::size_t plain = copy_plain_run(p, end, to, non_ascii);
    // Runs split only at ASCII bytes, so checking each run checks the whole text.
    if (non_ascii && !is_valid_utf8({p, plain})) {
      out_.truncate(start);
      return false;
    }
    out_.commit(plain);
    p += plain;
    if (p == end) break;
    out_.put(escape_of(static_cast<unsigned char>(*p++)));
  }
  out_.put('"');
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
