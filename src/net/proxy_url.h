#pragma once
// Checking a proxy URL before a client is built with it.
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace orvane::net {

// Accepts a URL the HTTP client can use as a proxy for all traffic: scheme
// http, https, socks4, socks4a, socks5 or socks5h, and a host.
Result<void> proxy_from_url(std::string_view url);

// The host of an absolute URL (an IPv6 literal in brackets); none when the
// text is not one or has no host.
std::optional<std::string> url_host(std::string_view url);

// Whether the URL's host is this machine: localhost (and *.localhost),
// 127.0.0.0/8 or ::1.
bool is_loopback_url(std::string_view url);
// The same test on a host name or address literal (IPv6 with or without brackets).
bool is_loopback_host(std::string_view host);

}  // namespace orvane::net
