#pragma once
// Number texts shared by the writers and by error messages: the shortest
// digits that read back as the same number, laid out positionally with ".0"
// on whole numbers, switching to exponent form only far from 1.
#include <cstddef>
#include <string>

namespace orvane::json {

// Room that write_double and write_float need: a sign, "0.", a few zeros and
// seventeen digits, or a mantissa and a four-character exponent.
inline constexpr std::size_t longest_number_text = 32;
// Writes the shortest round-trip text of a finite double at `out` ("1.0",
// "0.1", "1e16", "1.5e-7") and returns its end.
char* write_double(char* out, double value);
// The same for a 32-bit float, using the float's own shortest digits ("12.3", not the widened double).
char* write_float(char* out, float value);

// write_double's text, appended.
void append_double(std::string& out, double value);

std::string format_double(double value);

// Debug-style texts for log lines: positional from 1e-4 up to 1e16, exponent
// form outside ("1e-5", "1e16"), and NaN / inf / -inf spelt out.
void append_debug_double(std::string& out, double value);
void append_debug_float(std::string& out, float value);

}  // namespace orvane::json
