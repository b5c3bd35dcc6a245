#pragma once
// The desktop's proxy for one URL (GNOME settings, PAC and the standard
// proxy environment variables, through GIO's proxy resolver). Blocking: a
// PAC script may be fetched and run. Call it from the blocking pool.
#include <string>
#include <string_view>

namespace orvane::net {

// A proxy URL curl understands, or "" for a direct connection.
std::string resolve_system_proxy(std::string_view url);

}  // namespace orvane::net
