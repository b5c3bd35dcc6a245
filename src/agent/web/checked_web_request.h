#pragma once
// Sending a request of the agent to the web so that no packet reaches an
// address the URL policy refuses: the host's addresses are looked up first
// and every one must be allowed, the transfer is pinned to exactly those
// addresses, and redirects are followed here, each hop through the policy,
// the same check and the caller's own (a marked run asks where it leads). Through a proxy the proxy resolves the name; the local
// look-up still refuses a name that resolves to a refused address.
#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/result.h"
#include "net/http_client.h"

namespace orvane::agent {

// A host name's addresses in text form (IPv6 without brackets). Blocking:
// runs on the blocking pool.
using HostResolver = std::function<Result<std::vector<std::string>>(const std::string& host)>;

// The system's resolver (getaddrinfo).
HostResolver system_host_resolver();

// Asked before a redirect hop is sent, with the request the hop sends; a
// failure ends the exchange there, its text as the refusal, and nothing of
// the hop is sent.
using RedirectCheck = std::function<boost::asio::awaitable<Result<void>>(const net::HttpRequest& next)>;

struct CheckedWebRequestOptions {
  // Tests map names to addresses of their own.
  HostResolver resolver = system_host_resolver();
  // Redirect hops followed; 0: a redirect is the response.
  int max_redirects = 10;
  // The whole exchange, every hop and the body included.
  std::chrono::milliseconds timeout{30'000};
  // None: every hop the URL policy allows is sent.
  RedirectCheck before_redirect{};
};

struct WebRequestFailure {
  enum class Kind {
    refused,    // the URL policy or the address check said no; `text` is its refusal
    transport,  // the request failed; `text` is the client's description
  };
  Kind kind = Kind::transport;
  std::string text;
};

// The URL's host is this machine (another program's local service): a
// loopback address, "localhost", or a name `resolver` gives a loopback address
// for. Blocking when it resolves.
bool resolves_to_this_machine(const std::string& url, const HostResolver& resolver);

// Sends `request`, whose URL has passed validate_http_tool_url, and returns
// once the final response's head has arrived (its body follows through the
// stream, inside the same time limit). Cross-origin redirects drop the
// Authorization, Proxy-Authorization and Cookie headers; 303, and 301 or
// 302 after a POST, continue as GET without a body.
boost::asio::awaitable<std::expected<net::HttpBodyStream, WebRequestFailure>> send_checked_web_request(
    std::shared_ptr<net::HttpClient> client, net::HttpRequest request, CheckedWebRequestOptions options);

}  // namespace orvane::agent
