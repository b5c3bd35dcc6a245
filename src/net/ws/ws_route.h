#pragma once
// The pieces of one WebSocket connection attempt that the routes of
// ws_connector.cpp share: the parsed target, TLS, and the opening handshake.
// Every route's stream is an AnyByteStream, so TLS and the handshake are
// compiled once, in ws_transport.cpp.
// Only .cpp files of src/net include this header.
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ssl/context.hpp>

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/ws/any_byte_stream.h"
#include "net/ws/proxy_tunnel.h"
#include "net/ws/ws_connector.h"

namespace orvane::net::detail {

// What a stream's layers borrow (TLS contexts), kept alive with the connection.
using KeepAlive = std::vector<std::shared_ptr<void>>;

struct TargetUri {
  std::string scheme;
  std::string host;       // as in the URI (IPv6 in brackets)
  std::uint16_t port = 0;
  std::string target;     // path and query
  std::string host_port() const { return host + ":" + std::to_string(port); }
  std::string bare_host() const {
    return host.starts_with('[') && host.ends_with(']') ? host.substr(1, host.size() - 2) : host;
  }
};

// The URI's parts, or the URL parser's description of the problem.
std::expected<TargetUri, std::string> parse_target(const std::string& uri);

// What the opening handshake sends, borrowed from the connect call.
struct Handshake {
  const TargetUri& uri;
  const WsHandshakeRequest& request;
  const WsConnectSettings& settings;
};

// The settings' trusted roots, or the system's; peers are verified.
std::shared_ptr<boost::asio::ssl::context> tls_context(const std::optional<std::string>& ca_file);

AnyByteStream byte_stream(Tcp::socket socket);

// TLS over `next` (TCP, or TLS to an https proxy) to `host`, checking its
// certificate and name.
boost::asio::awaitable<std::expected<AnyByteStream, std::string>> start_tls(
    AnyByteStream next, const std::string& host, const std::shared_ptr<boost::asio::ssl::context>& context);

// The opening handshake over a stream to the server.
boost::asio::awaitable<WsConnectResult> handshake_on(AnyByteStream next, KeepAlive keep_alive, const Handshake& step);

}  // namespace orvane::net::detail
