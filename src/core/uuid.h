#pragma once
// Random (version 4) UUIDs from the secure generator.
#include <string>

namespace orvane::core {

// "0b5e6f1c-3a2d-4e8f-9c1b-2d3e4f5a6b7c": lower-case, hyphenated.
std::string uuid_v4();
// The same form without hyphens (32 hex digits).
std::string uuid_v4_simple();

}  // namespace orvane::core
