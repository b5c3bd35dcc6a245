#pragma once
// Checking a proxy URL before a client is built with it.
#include <string_view>

#include "core/result.h"

namespace orvane::net {

// Accepts a URL the HTTP client can use as a proxy for all traffic: scheme
// http, https, socks4, socks4a, socks5 or socks5h, and a host.
Result<void> proxy_from_url(std::string_view url);

}  // namespace orvane::net
