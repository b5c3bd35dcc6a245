#pragma once
// The canonical bytes of a JSON value written into a SipHash-1-3 hasher:
// equal values (members in any order) give equal bytes, and a number keeps
// its JSON text form, so 1 and 1.0 differ. Pure.
#include <cstdint>

#include "core/siphash.h"
#include "json/value.h"

namespace orvane::json {

void hash_json_value(const Value& value, core::SipHasher13& hasher);

// SipHash-1-3 with a zero key over the canonical bytes.
std::uint64_t json_value_hash(const Value& value);

}  // namespace orvane::json
