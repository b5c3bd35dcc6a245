/*
 * Reads JSON straight from a text through one cursor, `index_`, that only moves forward, and
 * throws a ReadError with line and column at the first failure. Typed reads look at the next byte,
 * then parse numbers, strings or variants in place. Where the target is not known yet, as with a
 * tagged enum's body or an unclaimed entry, the value is buffered as Content and can be read
 * later. After a key the colon stays pending until take_colon() consumes it, so code that reads a
 * key by hand must set that flag.
 */
#include "core/text.h"
#include "json/internal/text_source.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "json/internal/byte_runs.h"
#include "json/internal/tree_source.h"
#include "json/internal/unclaimed_entries.h"
#include "json/internal/utf8.h"

namespace orvane::json {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Whether a number whose double conversion fell out of range was too large
// (rather than too small, which reads as zero). `text` has no sign.
bool overflows(std::string_view text) {
  // Works on the digits alone: the position of the first non-zero digit plus the exponent tells
  // the size. "1e400" gives 0 + 400, too large; "0.001e-400" gives -3 - 400, which is too small.
  const auto e = text.find_first_of("eE");
  const std::string_view mantissa = text.substr(0, e);
  long long exponent = 0;
  if (e != std::string_view::npos) {
    std::string_view digits = text.substr(e + 1);
    const bool negative = !digits.empty() && digits[0] == '-';
    if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) digits.remove_prefix(1);
    // The cap keeps an exponent of any length from overflowing the integer, while staying far
    // outside a double's range.
    for (char c : digits) exponent = std::min(exponent * 10 + (c - '0'), 1'000'000'000LL);
    if (negative) exponent = -exponent;
  }
  // Decimal magnitude of the first non-zero digit.
  const auto point = mantissa.find('.');
  const std::string_view whole = mantissa.substr(0, point);
  const auto first = whole.find_first_not_of('0');
  if (first != std::string_view::npos) return static_cast<long long>(whole.size() - first - 1) + exponent > 0;
  const std::string_view fraction = point == std::string_view::npos ? "" : mantissa.substr(point + 1);
  const auto leading = fraction.find_first_not_of('0');
  return -static_cast<long long>(leading + 1) + exponent > 0;
}

}  // namespace

std::string TextSource::position_at(std::size_t consumed) const {
  // The last byte read, 1-based; a line feed is the last byte of the line it
  // ends. Before anything is read, the first byte of the text.
  const std::size_t last = consumed == 0 ? 0 : consumed - 1;
  const std::string_view before = text_.substr(0, last);
  const auto line = 1 + std::count(before.begin(), before.end(), '\n');
  const auto line_start = before.rfind('\n');
  const auto column = line_start == std::string_view::npos ? last + 1 : last - line_start;
  return " at line " + std::to_string(line) + " column " + std::to_string(column);
}

void TextSource::fail_at(std::size_t index, std::string message) const {
  throw ReadError{std::move(message) + position_at(index), true};
}

void TextSource::fail_peek(std::string message) const {
  // Reports the byte about to be read, as if it had been consumed. At the end of the text there is
  // none, so the position stays on the last byte.
  fail_at(std::min(index_ + 1, text_.size()), std::move(message));
}

void TextSource::fail_peek(const char* message) const { fail_peek(std::string(message)); }

void TextSource::fail(std::string message) { fail_here(std::move(message)); }

void TextSource::duplicate_field(std::string_view key) {
  fail_here("duplicate field `" + std::string(key) + "`");
}

void TextSource::skip_whitespace_run() {
  const char* p = text_.data() + index_;
  const char* end = text_.data() + text_.size();
  // A line feed followed by indentation is tried first as a shortcut; when after_indentation()
  // returns null the general scan takes over from the same place.
  if (p < end && *p == '\n') {
    if (const char* next = after_indentation(p, end)) {
      index_ = static_cast<std::size_t>(next - text_.data());
      return;
    }
  }
  index_ += whitespace_run_length(p, end);
}

bool TextSource::next_key_or(std::string_view& key, std::string_view likely) {
  if (!next_key_start()) return false;
  // The cursor is already past the opening quote, so the comparison starts one byte back. On a
  // match the key needs no parsing: the cursor skips its bytes and the closing quote, and `key`
  // then borrows from `likely`, not from the text.
  if (is_likely_key(text_.data() + index_ - 1, likely)) {
    key = likely;
    index_ += likely.size() + 1;
  } else {
    key = parse_string_view();
  }
  // The colon is not read yet, so a failure about the key itself, such as a duplicate field, is
  // placed at the key and not at its value.
  colon_pending_ = true;
  return true;
}

void TextSource::take_colon() {
  colon_pending_ = false;
  skip_whitespace();
  const int c = peek_byte();
  if (c < 0) fail_peek("EOF while parsing an object");
  if (c != ':') fail_peek("expected `:`");
  ++index_;
}

void TextSource::finish() {
  skip_whitespace();
  if (index_ < text_.size()) fail_peek("trailing characters");
}

void TextSource::parse_ident(std::string_view rest) {
  // The caller has consumed the first letter, so `rest` is "ull" for null. A wrong byte is
  // consumed before failing, which puts the position on that byte.
  for (char expected : rest) {
    const int c = next_byte();
    if (c < 0) fail_here("EOF while parsing a value");
    if (c != static_cast<unsigned char>(expected)) fail_here("expected ident");
  }
}

void TextSource::invalid_type(std::string_view expecting) {
  std::string found;
  // A scalar is parsed in full to quote it in the message, so the position falls on its end, and a
  // malformed one reports its own syntax error instead. Arrays and objects are not entered, so the
  // cursor stays at their bracket.
  switch (peek_value_byte()) {
    case 'n':
      ++index_;
      parse_ident("ull");
      found = "null";
      break;
    case 't':
      ++index_;
      parse_ident("rue");
      found = "boolean `true`";
      break;
    case 'f':
      ++index_;
      parse_ident("alse");
      found = "boolean `false`";
      break;
    case '"':
      ++index_;
      found = "string " + core::debug_quoted(parse_string_view());
      break;
    case '[':
      found = "sequence";
      break;
    case '{':
      found = "map";
      break;
    case -1:
      fail_peek("EOF while parsing a value");
    default:
      if (!is_digit(peek_byte()) && peek_byte() != '-') fail_peek("expected value");
      found = describe_number(parse_number());
  }
  fail_here("invalid type: " + found + ", expected " + std::string(expecting));
}

Number TextSource::parse_number() {
  const std::size_t start = index_;
  const bool negative = peek_byte() == '-';
  if (negative) ++index_;
  const int first = next_byte();
  if (first < 0) fail_here("EOF while parsing a value");
  // The integer part's value, exact while it has at most 19 digits.
  std::uint64_t magnitude = 0;
  // A leading zero must stand alone: "0" and "0.5" go on, "01" fails.
  if (first == '0') {
    if (is_digit(peek_byte())) fail_peek("invalid number");  // only one leading zero
  } else if (is_digit(first)) {
    magnitude = static_cast<std::uint64_t>(first - '0');
    while (is_digit(peek_byte())) magnitude = magnitude * 10 + static_cast<std::uint64_t>(text_[index_++] - '0');
  } else {
    fail_here("invalid number");
  }
  // Short decimals ("0.0125", "2.5e3") are the digits as an integer scaled by
  // a power of ten: exact while both are exact doubles, and then one
  // division or multiplication rounds correctly.
  constexpr std::size_t exact_digits = 19;
  std::uint64_t mantissa = magnitude;
  // Counts the whole part's digits without the sign, a lone zero included. "0.0125" ends with
  // mantissa 125, 5 digits and scale -4; "2.5e3" ends with mantissa 25 and scale -1 + 3 = 2.
  std::size_t mantissa_digits = index_ - start - (negative ? 1 : 0);
  long long scale = 0;
  bool fractional = false;
  if (peek_byte() == '.') {
    ++index_;
    if (!is_digit(peek_byte())) fail_peek(peek_byte() < 0 ? "EOF while parsing a value" : "invalid number");
    for (; is_digit(peek_byte()); ++index_, ++mantissa_digits, --scale) {
      // Digits past the nineteenth are still counted but no longer added, so the mantissa cannot
      // be used then; the count makes the fast path below refuse it.
      if (mantissa_digits < exact_digits) mantissa = mantissa * 10 + static_cast<std::uint64_t>(text_[index_] - '0');
    }
    fractional = true;
  }
  if (peek_byte() == 'e' || peek_byte() == 'E') {
    ++index_;
    const bool negative_exponent = peek_byte() == '-';
    if (peek_byte() == '+' || peek_byte() == '-') ++index_;
    const int c = next_byte();
    if (c < 0) fail_here("EOF while parsing a value");
    if (!is_digit(c)) fail_here("invalid number");
    long long exponent = c - '0';
    for (; is_digit(peek_byte()); ++index_) exponent = std::min(exponent * 10 + (text_[index_] - '0'), 1'000'000'000LL);
    scale += negative_exponent ? -exponent : exponent;
    fractional = true;
  }
  constexpr std::uint64_t exact_mantissa = std::uint64_t{1} << 53;
  constexpr long long exact_scale = 22;  // 10^22 is the largest power of ten a double holds exactly
  // All the limits are needed: a wrapped or truncated mantissa, one above 2^53 or a larger power
  // of ten would round twice. Numbers outside them go to from_chars() further down.
  if (fractional && mantissa_digits <= exact_digits && mantissa <= exact_mantissa &&
      scale >= -exact_scale && scale <= exact_scale) {
    static constexpr double powers_of_ten[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                               1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const auto value = static_cast<double>(mantissa);
    Number out;
    out.type = Number::Type::f64;
    // A negative scale divides by an exact power, since 10^-n is itself not exact in a double: 125
    // / 10^4 gives 0.0125.
    out.f = scale < 0 ? value / powers_of_ten[-scale] : value * powers_of_ten[scale];
    if (negative) out.f = -out.f;
    return out;
  }
  // The sign is left out because overflows() expects none and from_chars() accepts no minus for an
  // unsigned result; it is put back at the end.
  const std::string_view digits = text_.substr(start + (negative ? 1 : 0), index_ - start - (negative ? 1 : 0));
  Number out;
  if (!fractional) {
    // With more than 19 digits the running `magnitude` may have wrapped, so it is computed again
    // with a range check. An integer too large for 64 bits is not an error: it falls through and
    // is read as a double.
    const auto error = digits.size() <= exact_digits
                           ? std::errc()
                           : std::from_chars(digits.data(), digits.data() + digits.size(), magnitude).ec;
    if (error == std::errc()) {
      constexpr auto most_negative = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1;
      // A number without fraction or exponent is an integer, "-0" included (zero).
      if (!negative || magnitude == 0) {
        out.u = magnitude;
        return out;
      }
      if (magnitude <= most_negative) {
        out.type = Number::Type::i64;
        // Negating in unsigned arithmetic avoids signed overflow at the lowest value: 2^63 wraps
        // to itself and converts to -2^63. One further below, -9223372036854775809, becomes a
        // double.
        out.i = static_cast<std::int64_t>(0 - magnitude);
        return out;
      }
    }
  }
  double value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // from_chars() reports too large and too small alike. Only too large is an error; "1e-400" reads
  // as zero and keeps its sign.
  if (error == std::errc::result_out_of_range) {
    if (overflows(digits)) fail_here("number out of range");
    value = 0;
  }
  out.type = Number::Type::f64;
  out.f = negative ? -value : value;
  return out;
}

std::uint16_t TextSource::parse_hex4() {
  // A cut-off escape moves the cursor to the end of the text first, so the failure is placed on
  // the last byte.
  if (text_.size() - index_ < 4) {
    index_ = text_.size();
    fail_here("EOF while parsing a string");
  }
  int value = 0;
  bool valid = true;
  for (int i = 0; i < 4; ++i) {
    const int digit = hex_value(text_[index_ + static_cast<std::size_t>(i)]);
    // All four digits are consumed before a bad one is reported. A bad digit counts as 0
    // meanwhile, which keeps the value within 16 bits.
    valid = valid && digit >= 0;
    value = value * 16 + std::max(digit, 0);
  }
  index_ += 4;
  if (!valid) fail_here("invalid escape");
  return static_cast<std::uint16_t>(value);
}

// Starts after the backslash. With a null `out` the escape is checked just the same but nothing is
// stored.
void TextSource::parse_escape(std::string* out) {
  const int c = next_byte();
  char plain = 0;
  switch (c) {
    case -1:
      fail_here("EOF while parsing a string");
    case '"':
      plain = '"';
      break;
    case '\\':
      plain = '\\';
      break;
    case '/':
      plain = '/';
      break;
    case 'b':
      plain = '\b';
      break;
    case 'f':
      plain = '\f';
      break;
    case 'n':
      plain = '\n';
      break;
    case 'r':
      plain = '\r';
      break;
    case 't':
      plain = '\t';
      break;
    case 'u': {
      const std::uint16_t unit = parse_hex4();
      // A trailing surrogate cannot come first, so it fails before any pairing is tried.
      if (unit >= 0xDC00 && unit <= 0xDFFF) fail_here("lone leading surrogate in hex escape");
      std::uint32_t code_point = unit;
      if (unit >= 0xD800 && unit <= 0xDBFF) {
        // A leading surrogate must be followed by "\u" and a trailing one.
        for (char expected : {'\\', 'u'}) {
          const int next = next_byte();
          if (next < 0) fail_here("EOF while parsing a string");
          if (next != expected) fail_here("unexpected end of hex escape");
        }
        const std::uint16_t trail = parse_hex4();
        if (trail < 0xDC00 || trail > 0xDFFF) fail_here("lone leading surrogate in hex escape");
        // Each half carries 10 bits above 0x10000: D83D and DE00 give 0x10000 + (0x3D << 10) +
        // 0x200 = 0x1F600.
        code_point = 0x10000 + ((static_cast<std::uint32_t>(unit) - 0xD800) << 10) + (trail - 0xDC00);
      }
      if (out) append_utf8(*out, code_point);
      return;
    }
    default:
      fail_here("invalid escape");
  }
  if (out) *out += plain;
}

// The view points into `scratch_`, so the next escaped string overwrites it; copy it before
// parsing on.
std::string_view TextSource::parse_escaped_string_view() {
  scratch_.clear();
  parse_string(&scratch_);
  return scratch_;
}

// Starts after the opening quote and consumes the closing one. Text is handled in runs between
// escapes, each appended whole; a null `out` only validates.
void TextSource::parse_string(std::string* out) {
  bool non_ascii = false;  // only runs with such bytes need a UTF-8 check
  bool valid = true;
  while (true) {
    const std::size_t segment = index_;
    index_ += plain_run_length(text_.data() + index_, text_.data() + text_.size(), non_ascii);
    if (index_ == text_.size()) fail_here("EOF while parsing a string");
    const std::string_view raw = text_.substr(segment, index_ - segment);
    // Escapes are ASCII, so a multi-byte sequence cannot validly span two runs and each run can be
    // checked alone. Bad UTF-8 is only remembered here: the failure waits for the closing quote,
    // and a syntax error found before it is reported first.
    if (non_ascii) valid = valid && is_valid_utf8(raw);
    non_ascii = false;
    if (out) out->append(raw);
    const char c = text_[index_++];
    if (c == '"') break;
    if (c != '\\') fail_here("control character (\\u0000-\\u001F) found while parsing a string");
    parse_escape(out);
  }
  if (!valid) fail_here("invalid unicode code point");
}

// Called once a record's positions are filled: only the closing bracket may follow. A comma
// directly before the bracket is told apart from surplus elements; `fields` plays no part in the
// text messages.
void TextSource::end_record_array(std::size_t) {
  skip_whitespace();
  const int c = peek_byte();
  if (c < 0) fail_peek("EOF while parsing a list");
  if (c == ']') {
    ++index_;
    leave();
    return;
  }
  if (c == ',') {
    ++index_;
    skip_whitespace();
    if (peek_byte() == ']') fail_peek("trailing comma");
  }
  fail_peek("trailing characters");
}

std::size_t TextSource::parse_variant_name(std::span<const std::string_view> names) {
  ++index_;  // the opening quote
  const std::string_view name = parse_string_view();
  const auto found = std::find(names.begin(), names.end(), name);
  if (found == names.end()) fail_here(unknown_variant_message(name, names));
  return static_cast<std::size_t>(found - names.begin());
}

// Accepts "name" or an object with that one key and a null value; both return the name's index in
// `names`.
std::size_t TextSource::read_variant(std::span<const std::string_view> names) {
  const int c = peek_value_byte();
  if (c == '"') return parse_variant_name(names);
  if (c < 0) fail_peek("EOF while parsing a value");
  if (c != '{') fail_peek("expected value");
  // {"name": null}
  enter();
  const int key = peek_value_byte();
  if (key < 0) fail_peek("EOF while parsing a value");
  if (key != '"') invalid_type("variant identifier");
  const std::size_t variant = parse_variant_name(names);
  colon_pending_ = true;
  // The end of the text is checked before take_null(), so a cut-off object is reported as such and
  // not as a wrong type.
  if (peek_value_byte() < 0) fail_peek("EOF while parsing a value");
  if (!take_null()) invalid_type("unit");
  leave();
  skip_whitespace();
  const int close = peek_byte();
  if (close < 0) fail_here("EOF while parsing an object");
  // A second member is refused too, since only the closing brace is accepted after the null.
  if (close != '}') fail_here("expected value");
  ++index_;
  return variant;
}

// Splits the tag from the rest: {"x": 1, "type": "a"} yields the variant of `a` and a body holding
// only `x`. The tag may stand anywhere in an object, which is why the other members must be
// buffered. In an array it must be the first element.
TaggedBody TextSource::read_tagged(std::string_view tag_key, std::span<const std::string_view> tags,
                                   std::string_view expecting) {
  const Kind kind = peek();
  if (kind != Kind::object && kind != Kind::array) invalid_type(expecting);
  auto read_tag = [&] {
    // In text the tag must be a string; a variant index is refused here.
    if (peek_value_byte() != '"') invalid_type("variant identifier");
    return parse_variant_name(tags);
  };
  Content body;
  body.kind = kind;
  std::size_t variant = 0;
  if (kind == Kind::object) {
    begin_object();
    bool tagged = false;
    std::string_view key;
    while (next_key(key)) {
      if (key != tag_key) {
        add_member(body, key);
        continue;
      }
      // Only the tag is checked for repetition; other repeated keys all go into the body in order.
      if (tagged) duplicate_field(tag_key);
      variant = read_tag();
      tagged = true;
    }
    if (!tagged) fail_here(missing_tag(tag_key));
  } else {
    begin_array();
    if (!next_element()) fail_here(missing_tag(tag_key));
    variant = read_tag();
    while (next_element()) body.items.push_back(parse_content());
  }
  // The returned source takes over the body, so it does not depend on the cursor or on `scratch_`.
  return {variant, std::make_unique<TreeSource>(std::move(body), tagged_body_rules)};
}

// Copies one whole value out of the text, recursing into containers, and leaves the cursor just
// after it.
Content TextSource::parse_content() {
  Content out;
  out.kind = peek();
  switch (out.kind) {
    case Kind::null:
      take_null();
      break;
    case Kind::boolean:
      out.boolean = read_bool({});
      break;
    case Kind::number:
      out.number = parse_number();
      break;
    case Kind::string:
      out.text = read_string({});
      break;
    case Kind::array:
      begin_array();
      while (next_element()) out.items.push_back(parse_content());
      break;
    case Kind::object: {
      begin_object();
      std::string_view key;
      while (next_key(key)) add_member(out, key);
      break;
    }
  }
  return out;
}

void TextSource::add_member(Content& object, std::string_view key) {
  std::string owned(key);  // reading the value may reuse the key's buffer
  object.members.emplace_back(std::move(owned), parse_content());
}

Value TextSource::read_value() { return value_from_content(parse_content()); }

void TextSource::skip_value() {
  // Skipping still parses everything, so bad escapes, invalid UTF-8 and numbers out of range fail
  // even in values nobody wants.
  switch (peek()) {
    case Kind::null:
      take_null();
      break;
    case Kind::boolean:
      read_bool({});
      break;
    case Kind::number:
      parse_number();
      break;
    case Kind::string:
      // parse_string() expects to start past the opening quote.
      ++index_;
      parse_string(nullptr);
      break;
    case Kind::array:
      begin_array();
      while (next_element()) skip_value();
      break;
    case Kind::object: {
      begin_object();
      std::string_view key;
      while (next_key(key)) skip_value();
      break;
    }
  }
}

// The entry is stored as parsed Content, so it can be read after the cursor has moved on.
void TextSource::stash(std::string key, UnclaimedEntries& into) { into.impl().add(std::move(key), parse_content()); }

}  // namespace orvane::json
