#pragma once
// Number texts shared by the writers and by error messages: the shortest
// digits that read back as the same number, laid out positionally with ".0"
// on whole numbers, switching to exponent form only far from 1.
#include <string>

namespace orvane::json {

// Appends the shortest round-trip text of a finite double ("1.0", "0.1", "1e16", "1.5e-7").
void append_double(std::string& out, double value);
// The same for a 32-bit float, using the float's own shortest digits ("12.3", not the widened double).
void append_float(std::string& out, float value);

std::string format_double(double value);

// Debug-style texts for log lines: positional from 1e-4 up to 1e16, exponent
// form outside ("1e-5", "1e16"), and NaN / inf / -inf spelt out.
void append_debug_double(std::string& out, double value);
void append_debug_float(std::string& out, float value);

}  // namespace orvane::json
