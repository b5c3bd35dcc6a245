#pragma once
// The receiving side of a WebSocket connection for clients whose waits may
// be given up (a read slice, a time limit): a task of its own receives every
// message into a queue, and a wait only watches the queue. Giving up a wait
// on the socket itself would cancel the read under way and break the
// connection. The connection's writer keeps using the stream directly.
//
// Created on a runtime's task. The pump ends with the connection, or when
// the inbox goes (its read is aborted, letting go of the connection). One
// task waits on an inbox at a time.
#include <boost/asio/awaitable.hpp>

#include <expected>
#include <memory>
#include <optional>

#include "core/runtime/channel.h"
#include "core/runtime/scoped_task.h"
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
  core::runtime::ScopedTask<void> pump_;
};

}  // namespace orvane::net
