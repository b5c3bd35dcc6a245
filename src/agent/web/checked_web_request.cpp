/*
 * Sends a web request and follows its redirects itself, so that every hop is judged before it is
 * sent. Each hop resolves the host, refuses it if an address is not allowed, and hands the judged
 * addresses to the client as pins. A redirect's target then passes the URL policy, is turned into
 * the next request by follow and is shown to the caller's before_redirect hook. One deadline
 * covers all hops, and the first URL must have passed the URL policy before the call.
 */
#include "agent/web/checked_web_request.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <memory>
#include <utility>
#include <variant>

#include "agent/web/url_policy.h"
#include "core/runtime/blocking.h"
#include "core/text.h"
#include "net/system_proxy.h"

namespace orvane::agent {

namespace checked_web_request {

namespace asio = boost::asio;
using Clock = std::chrono::steady_clock;
using Failure = WebRequestFailure;

// A refusal is something a rule or the caller's hook turned down; a transport failure is a failed
// lookup or exchange, a spent deadline or too many redirects.
std::unexpected<Failure> refused(std::string text) { return std::unexpected(Failure{Failure::Kind::refused, std::move(text)}); }
std::unexpected<Failure> transport(std::string text) {
  return std::unexpected(Failure{Failure::Kind::transport, std::move(text)});
}

bool is_literal_address(const std::string& host) {
  in_addr v4{};
  // The bracket test is for IPv6 literals. inet_pton reads only the full four-part dotted form, so
  // a shortened one is treated as a name and resolved.
  return inet_pton(AF_INET, host.c_str(), &v4) == 1 || host.starts_with('[');
}

bool is_redirect(unsigned status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Whether the client sends this URL through a proxy, which then resolves the name.
asio::awaitable<bool> goes_through_proxy(const net::HttpClient& client, const std::string& url) {
  const auto& proxy = client.options().proxy;
  if (std::holds_alternative<net::NoProxy>(proxy)) co_return false;
  if (std::holds_alternative<net::ProxyUrl>(proxy)) co_return true;
  auto lookup = [url] { return net::resolve_system_proxy(url); };
  // The lookup may block, so it runs off the caller's task; the lambda holds its own copy of the
  // URL.
  const std::string system_proxy = co_await core::runtime::spawn_blocking(std::move(lookup));
  co_return !system_proxy.empty();
}

// The transfer's pinned addresses ("host:port:a,[b]"); none for an address
// literal, which the URL policy judged already, or a name a proxy resolves.
asio::awaitable<std::expected<std::vector<std::string>, Failure>> pin_addresses(const net::HttpClient& client,
                                                                                 const std::string& url,
                                                                                 const UrlHost& target,
                                                                                 const HostResolver& resolver) {
  if (is_literal_address(target.host)) co_return std::vector<std::string>{};
  auto lookup = [resolver, host = target.host] { return resolver(host); };
  const auto addresses = co_await core::runtime::spawn_blocking(std::move(lookup));
  // A failed lookup is not final: behind a proxy this machine may be unable to resolve outside
  // names, and the proxy does it instead. Without one the request ends here.
  if (!addresses || addresses->empty()) {
    if (co_await goes_through_proxy(client, url)) co_return std::vector<std::string>{};
    co_return transport("Could not resolve host: " + target.host + (addresses ? "" : " (" + addresses.error() + ")"));
  }
  std::string entry = target.host + ":" + std::to_string(target.port) + ":";
  for (std::size_t i = 0; i < addresses->size(); ++i) {
    const std::string& address = (*addresses)[i];
    // One address that is not allowed refuses the whole name, even if the others are fine, because
    // the client could connect to any address in the entry.
    if (!is_allowed_ip_address(address)) {
      co_return refused("Access to private/reserved IP address '" + address + "' is blocked (" + target.host +
                        " resolves to it)");
    }
    if (i > 0) entry += ",";
    // Brackets keep the colons of an IPv6 address apart from those that separate host, port and
    // addresses.
    entry += address.find(':') == std::string::npos ? address : "[" + address + "]";
  }
  co_return std::vector<std::string>{std::move(entry)};
}

// `location` read against the URL that answered with it.
std::optional<std::string> redirect_target(const std::string& base, const std::string& location) {
  const std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), &curl_url_cleanup);
  // Setting the base first makes libcurl read the next URL relative to it: with a base path of
  // "/a/b", a location of "c" gives "/a/c".
  if (!url || curl_url_set(url.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK) return std::nullopt;
  // Any scheme reads, so the policy can name the one it refuses.
  if (curl_url_set(url.get(), CURLUPART_URL, location.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) return std::nullopt;
  char* joined = nullptr;
  if (curl_url_get(url.get(), CURLUPART_URL, &joined, 0) != CURLUE_OK || joined == nullptr) return std::nullopt;
  // The string belongs to libcurl, so it is copied and then released with curl_free.
  std::string text = joined;
  curl_free(joined);
  return text;
}

bool same_origin(const std::string& a, const std::string& b) {
  const auto first = read_url_host(a), second = read_url_host(b);
  // A URL that cannot be read matches nothing, so follow then drops the credentials.
  return first && second && first->scheme == second->scheme && first->host == second->host &&
         first->port == second->port;
}

// The request the next hop sends.
void follow(net::HttpRequest& request, unsigned status, std::string next_url) {
  // A 303, or a 301 or 302 answering a POST, goes on without its body, and the headers describing
  // that body go too. A 307 or 308 repeats method and body as they were.
  if (status == 303 || ((status == 301 || status == 302) && request.method == "POST")) {
    if (request.method != "HEAD") request.method = "GET";
    request.body.clear();
    std::erase_if(request.headers, [](const net::HttpHeader& header) {
      return core::ascii_lower(header.name) == "content-type" || core::ascii_lower(header.name) == "content-length";
    });
  }
  // Credentials meant for one origin must not reach another. This has to run before request.url is
  // overwritten, since it compares the old URL with the new.
  if (!same_origin(request.url, next_url)) {
    static constexpr std::array<std::string_view, 3> kCredentials = {"authorization", "proxy-authorization", "cookie"};
    std::erase_if(request.headers, [](const net::HttpHeader& header) {
      const std::string name = core::ascii_lower(header.name);
      return std::find(kCredentials.begin(), kCredentials.end(), name) != kCredentials.end();
    });
  }
  request.url = std::move(next_url);
}

}  // namespace checked_web_request

// Calls the resolver directly, so it can block the calling thread. One loopback address among
// several is enough; an unreadable URL or a failed lookup gives false.
bool resolves_to_this_machine(const std::string& url, const HostResolver& resolver) {
  const auto host = read_url_host(url);
  if (!host) return false;
  if (host->host == "localhost" || is_loopback_ip_address(host->host)) return true;
  if (!resolver) return false;
  auto addresses = resolver(host->host);
  return addresses && std::any_of(addresses->begin(), addresses->end(),
                                  [](const std::string& address) { return is_loopback_ip_address(address); });
}

HostResolver system_host_resolver() {
  return [](const std::string& host) -> Result<std::vector<std::string>> {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Without a socket type, getaddrinfo may list the same address once for each type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (const int code = getaddrinfo(host.c_str(), nullptr, &hints, &found); code != 0) return fail(gai_strerror(code));
    std::vector<std::string> addresses;
    for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
      char text[INET6_ADDRSTRLEN] = {};
      const void* raw = entry->ai_family == AF_INET
                            ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr)
                            : static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(entry->ai_addr)->sin6_addr);
      // The family is tested before `raw` is read, and an address already in the list is skipped.
      if ((entry->ai_family == AF_INET || entry->ai_family == AF_INET6) &&
          inet_ntop(entry->ai_family, raw, text, sizeof text) != nullptr &&
          std::find(addresses.begin(), addresses.end(), text) == addresses.end()) {
        addresses.emplace_back(text);
      }
    }
    freeaddrinfo(found);
    return addresses;
  };
}

boost::asio::awaitable<std::expected<net::HttpBodyStream, WebRequestFailure>> send_checked_web_request(
    std::shared_ptr<net::HttpClient> client, net::HttpRequest request, CheckedWebRequestOptions options) {
  using namespace checked_web_request;
  auto deadline = Clock::now() + options.timeout;
  request.follow_redirects = false;
  for (int hop = 0;; ++hop) {
    const auto target = read_url_host(request.url);
    if (!target) co_return refused("URL has no host");
    auto pins = co_await pin_addresses(*client, request.url, *target, options.resolver);
    if (!pins) co_return std::unexpected(std::move(pins.error()));
    // Replaced on every hop, because the pins of the previous hop belong to its own host.
    request.resolve = std::move(*pins);
    // Measured after the lookup, so the time it took counts: with a timeout of 10000 ms and 4000
    // already gone, this hop gets 6000.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) co_return transport("the request timed out after " + std::to_string(options.timeout.count()) + " ms");
    request.timeout = left;
    unsigned status = 0;
    std::optional<std::string> location;
    {
      auto stream = co_await client->send_streaming(request);
      if (!stream) co_return transport(stream.error().message());
      status = stream->head().status;
      location = net::find_header(stream->head().headers, "Location");
      // With max_redirects at 0 the caller gets the redirect answer itself, as it does for a
      // redirect without a Location.
      if (options.max_redirects == 0 || !is_redirect(status) || !location) co_return std::move(*stream);
    }  // the redirect's own answer is dropped before the next hop is judged
    // With a limit of 3, hops 0 to 2 may each be followed; a redirect answered to hop 3 gives 4 >
    // 3 and fails.
    if (hop + 1 > options.max_redirects) {
      co_return transport("too many redirects (more than " + std::to_string(options.max_redirects) + ")");
    }
    auto next = redirect_target(request.url, *location);
    if (!next) co_return refused("Redirect to an unreadable address refused: " + *location);
    // Judged before the hook runs, so the user is not asked about a target the policy refuses. The
    // addresses behind its name are checked only at the head of the next hop.
    if (auto allowed = validate_http_tool_url(*next); !allowed) {
      co_return refused("Redirect to " + *next + " refused: " + allowed.error());
    }
    follow(request, status, std::move(*next));
    if (options.before_redirect) {
      // The time the user takes to answer a card is not the exchange's.
      const auto asked = Clock::now();
      // The hook sees the request as follow left it, with the new URL, method and headers.
      if (auto judged = co_await options.before_redirect(request); !judged) co_return refused(std::move(judged.error()));
      deadline += Clock::now() - asked;
    }
  }
}

}  // namespace orvane::agent
