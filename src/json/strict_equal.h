#pragma once
// Equality of two JSON values that also compares the kind of each number:
// a non-negative integer, a negative integer and a floating-point number are
// three kinds, so 1 and 1.0 differ, and NaN equals nothing (nlohmann's own
// comparison calls 1 and 1.0 equal). Object keys compare whatever their order.
#include "json/value.h"

namespace orvane::json {

bool strictly_equal(const Value& a, const Value& b);

}  // namespace orvane::json
