#pragma once
// Which web addresses the agent may request or open: https anywhere public,
// plain http only to this machine, no credentials in the URL, no private,
// link-local, shared, multicast or reserved address, no cloud metadata or
// ".internal" name. The URL is read as libcurl (the client that sends it)
// reads it, so "https://2130706433/" is 127.0.0.1 and "https://0x0a000001/"
// is 10.0.0.1. Names are judged by their addresses at send time
// (checked_web_request.h). Pure; any thread may call.
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace orvane::agent {

// The URL unchanged when allowed, else the refusal text for the model.
Result<std::string> validate_http_tool_url(std::string_view url);

// The address rule, for an IPv4 or IPv6 address in text form (IPv6 without
// brackets). Loopback is allowed; IPv4-mapped and -compatible IPv6 addresses
// are judged as their IPv4 address. Text that is no address: false.
bool is_allowed_ip_address(std::string_view address);

// An address of this machine (127.0.0.0/8, ::1, or IPv4-mapped 127.x), in
// text form, IPv6 with or without brackets.
bool is_loopback_ip_address(std::string_view address);

// The parts of a URL the checks and the pinning need, as libcurl reads it.
struct UrlHost {
  std::string scheme;  // lower case
  std::string host;    // IPv6 in brackets; names in punycode
  unsigned port = 0;   // the scheme's default when none is written
};
std::optional<UrlHost> read_url_host(std::string_view url);

}  // namespace orvane::agent
