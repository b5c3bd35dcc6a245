// TLS over TCP, and the WebSocket handshake over it (wss:// directly or
// through a tunnel; TLS to an https proxy).
#include "net/ws/ws_handshake.h"

namespace orvane::net::detail {

boost::asio::awaitable<std::expected<TlsStream, std::string>> start_tls(
    Tcp::socket next, const std::string& host, const std::shared_ptr<boost::asio::ssl::context>& context) {
  return start_tls_over(std::move(next), host, context);
}

boost::asio::awaitable<WsConnectResult> handshake_on(TlsStream next, KeepAlive keep_alive, const Handshake& step) {
  return handshake_with_beast(std::move(next), std::move(keep_alive), step);
}

}  // namespace orvane::net::detail
