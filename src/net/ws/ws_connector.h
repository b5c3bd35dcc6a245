#pragma once
// Opening the WebSocket connections of the cloud speech clients. The proxy
// mode is read once per call and decides the route:
//   auto, none              direct TCP
//   manual http://          TCP to the proxy, then HTTP CONNECT
//   manual socks5(h)://     SOCKS5
//   manual https://, system the shared client's route: the desktop's proxy
//                           (or TLS to the https proxy) resolved per call
// then TLS for wss (the system's trusted roots, host names checked) and the
// opening handshake. Every step logs under "[WSProxy]". No overall time limit:
// callers bound the call and abandon it, which closes what was opened.
#include <boost/asio/awaitable.hpp>

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "config/sections/proxy_mode.h"
#include "net/ws/ws_types.h"

namespace orvane::net {

class HttpClientSets;

struct WsConnectSettings {
  // Whose proxy mode to follow; null: the process's client set.
  const HttpClientSets* clients = nullptr;
  // Trusted roots in PEM instead of the system's (tests).
  std::optional<std::string> ca_file{};
  // Loopback targets never go through a manual or system proxy.
  bool bypass_proxy_for_loopback = true;
};

using WsConnectResult = std::expected<WsConnection, WsConnectError>;

boost::asio::awaitable<WsConnectResult> connect_websocket_via_proxy(WsHandshakeRequest request,
                                                                    WsConnectSettings settings = {});
// The account speech service's form: the request is made from the URL.
boost::asio::awaitable<WsConnectResult> connect_websocket_via_proxy_member(std::string url,
                                                                           WsConnectSettings settings = {});

// Whether the mode's route is the shared client's: "system", or "manual"
// with an https proxy. A manual address that does not parse is an error.
std::expected<bool, WsConnectError> proxy_mode_needs_http_client(const config::ProxyMode& mode);

// Handshake-owned header names, compared without ASCII case: host, upgrade,
// connection, sec-websocket-key, -accept, -version, -protocol.
bool is_websocket_handshake_header(std::string_view name);

}  // namespace orvane::net
