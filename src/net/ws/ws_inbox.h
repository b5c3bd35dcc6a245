#pragma once
// The receiving side of a WebSocket connection for clients whose waits may
// be given up (a read slice, a time limit): a task of its own receives every
// message into a queue, and a wait only watches the queue. Giving up a wait
// on the socket itself would cancel the read under way and break the
// connection. The connection's writer keeps using the stream directly.
//
// Created on a runtime's task. The pump task is never aborted: cancelling a
// socket read that is just completing crashes inside Asio 1.81 (the
// cancellation reaches the read's strand after the read has gone). It ends
// by itself with the connection, or at the first message after the inbox is
// gone, and holds the connection until then. One task waits on an inbox at
// a time.
#include <boost/asio/awaitable.hpp>

#include <expected>
#include <memory>
#include <optional>

#include "core/runtime/channel.h"
#include "net/ws/ws_types.h"

namespace orvane::net {

using WsReceived = std::expected<std::optional<WebSocketMessage>, WsIoError>;

class WsInbox {
 public:
  explicit WsInbox(std::shared_ptr<WsMessageStream> stream);

  // The next message; none once the connection has ended (after an error
  // too, which is handed out once).
  boost::asio::awaitable<WsReceived> receive();

 private:
  core::runtime::Receiver<WsReceived> queue_;
};

}  // namespace orvane::net
