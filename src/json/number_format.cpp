#include "json/number_format.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

namespace orvane::json {
namespace {

// Lays out decimal digits d1d2...dn times 10^k at `out`. `positional_limit` is
// the largest power of ten still written without an exponent (16 for doubles,
// 13 for floats); `small_limit` the smallest (negative) decimal-point position.
char* layout(char* out, std::string_view digits, int k, int positional_limit, int small_limit) {
  auto put = [&](std::string_view text) {
    std::memcpy(out, text.data(), text.size());
    out += text.size();
  };
  auto zeros = [&](int count) {
    std::memset(out, '0', static_cast<std::size_t>(count));
    out += count;
  };
  const int length = static_cast<int>(digits.size());
  const int point = length + k;  // position of the decimal point
  if (k >= 0 && point <= positional_limit) {
    put(digits);
    zeros(k);
    put(".0");
  } else if (point > 0 && point <= positional_limit) {
    put(digits.substr(0, static_cast<std::size_t>(point)));
    *out++ = '.';
    put(digits.substr(static_cast<std::size_t>(point)));
  } else if (point > small_limit && point <= 0) {
    put("0.");
    zeros(-point);
    put(digits);
  } else {
    *out++ = digits[0];
    if (length > 1) {
      *out++ = '.';
      put(digits.substr(1));
    }
    *out++ = 'e';
    out = std::to_chars(out, out + 8, point - 1).ptr;
  }
  return out;
}

template <class F>
char* write_shortest(char* out, F value, int positional_limit, int small_limit) {
  if (std::signbit(value)) {
    *out++ = '-';
    value = -value;
  }
  if (value == 0) return layout(out, "0", 0, positional_limit, small_limit);
  // The shortest digits that read back as `value` (Dragonbox, through fmt,
  // which the module links already), without trailing zeros.
  const auto decimal = fmt::detail::dragonbox::to_decimal(value);
  char digits[24];
  const char* end = std::to_chars(digits, digits + sizeof digits, decimal.significand).ptr;
  return layout(out, std::string_view(digits, static_cast<std::size_t>(end - digits)), decimal.exponent,
                positional_limit, small_limit);
}

template <class F>
void append_shortest(std::string& out, F value, int positional_limit, int small_limit) {
  char text[longest_number_text];
  out.append(text, write_shortest(text, value, positional_limit, small_limit));
}

}  // namespace

char* write_double(char* out, double value) { return write_shortest(out, value, 16, -5); }

char* write_float(char* out, float value) { return write_shortest(out, value, 13, -6); }

void append_double(std::string& out, double value) { append_shortest(out, value, 16, -5); }

namespace {
template <class F>
void append_debug(std::string& out, F value) {
  if (std::isnan(value)) {
    out += "NaN";
  } else if (std::isinf(value)) {
    out += value < 0 ? "-inf" : "inf";
  } else {
    append_shortest(out, value, 16, -4);
  }
}
}  // namespace

void append_debug_double(std::string& out, double value) { append_debug(out, value); }

void append_debug_float(std::string& out, float value) { append_debug(out, value); }

std::string format_double(double value) {
  std::string out;
  append_double(out, value);
  return out;
}

}  // namespace orvane::json
