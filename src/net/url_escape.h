#pragma once
// Percent-encoding of what a caller puts into a URL.
#include <string>
#include <string_view>

namespace orvane::net {

// `text` percent-encoded for one path segment or query value: everything but
// ASCII letters, digits and "-._~" is escaped.
std::string escape_url_component(std::string_view text);

}  // namespace orvane::net
