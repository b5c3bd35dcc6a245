// The WebSocket handshake over plain TCP (ws:// directly or through a tunnel).
#include "net/ws/ws_handshake.h"

namespace orvane::net::detail {

boost::asio::awaitable<WsConnectResult> handshake_on(Tcp::socket next, KeepAlive keep_alive, const Handshake& step) {
  return handshake_with_beast(std::move(next), std::move(keep_alive), step);
}

}  // namespace orvane::net::detail
