#pragma once
// Byte streams to a speech server: direct TCP, an HTTP CONNECT tunnel (over
// TCP or TLS to the proxy) and SOCKS5. Each logs its steps under "[WSProxy]".
// Only .cpp files of src/net include this header.
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <cstdint>
#include <expected>
#include <string>

#include "core/proxy_address.h"
#include "net/ws/any_byte_stream.h"
#include "net/ws/ws_types.h"

namespace orvane::net::detail {

using Tcp = boost::asio::ip::tcp;
using core::ProxyAddress;

// What the log lines of one proxy attempt carry.
struct ProxyAttempt {
  const ProxyAddress& proxy;
  std::string mode_label;
  std::string host;  // the speech server; an IPv6 literal without brackets
  std::uint16_t port;
  // "host:port" as CONNECT and the log lines name it (an IPv6 literal in brackets).
  std::string target() const;
  // The proxy's host as the resolver takes it (an IPv6 literal without brackets).
  std::string proxy_host() const;
  // The login as the proxy checks it: the URL's percent escapes decoded.
  std::string username() const;
  std::string password() const;
};

WsConnectError ws_connect_error(std::string_view message);

// Name resolution and TCP, at most 10 s.
boost::asio::awaitable<std::expected<Tcp::socket, WsConnectError>> connect_direct_tcp(std::string host, std::uint16_t port);

// SOCKS5 (RFC 1928, user/password per RFC 1929) to the target, at most 10 s.
boost::asio::awaitable<std::expected<Tcp::socket, WsConnectError>> connect_socks5_proxy(const ProxyAttempt& attempt);

// TCP to an HTTP proxy, then CONNECT; the caller bounds it.
boost::asio::awaitable<std::expected<Tcp::socket, WsConnectError>> connect_http_proxy_tunnel(const ProxyAttempt& attempt);

// The CONNECT exchange on a stream already connected to the proxy (TLS to an
// https proxy). Reads the reply one byte at a time so that nothing of the
// tunnelled stream is consumed; accepts only status 200. For a TCP socket or
// an AnyByteStream.
template <class Stream>
boost::asio::awaitable<std::expected<void, WsConnectError>> http_connect_exchange(Stream& stream, const ProxyAttempt& attempt,
                                                                                   std::chrono::steady_clock::time_point started);

}  // namespace orvane::net::detail
