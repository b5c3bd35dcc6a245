#pragma once
// The four passes over rendered model text that hide references the Markdown
// walk cannot see: addresses in plain text and local paths.
#include <string>
#include <string_view>

namespace orvane::memory {

// Non-http(s) addresses, dangerous schemes (also percent-encoded) and local
// paths become "[引用已隐藏]"; the blank or bracket in front of a path stays.
std::string hide_model_references(std::string_view text);

}  // namespace orvane::memory
