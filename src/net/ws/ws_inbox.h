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

#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "core/runtime/channel.h"
#include "core/runtime/oneshot.h"
#include "core/runtime/scoped_task.h"
#include "net/ws/ws_types.h"

namespace orvane::net {

using WsReceived = std::expected<std::optional<WebSocketMessage>, WsIoError>;

// How a connection ended, as its reading saw it.
struct WsEnding {
  std::optional<CloseFrame> close{};  // the peer's close frame, when it had a status code
  std::optional<std::string> error{};  // the read error that ended it
};

class WsInbox {
 public:
  explicit WsInbox(std::shared_ptr<WsMessageStream> stream);

  // The next message; none once the connection has ended (after an error
  // too, which is handed out once).
  boost::asio::awaitable<WsReceived> receive();

  // How the connection ended, waiting at most `limit` for its end: a write
  // that failed learns from it why (the service closed, the peer reset).
  // None while it is still open.
  boost::asio::awaitable<std::optional<WsEnding>> ending(std::chrono::milliseconds limit);

 private:
  core::runtime::Receiver<WsReceived> queue_;
  core::runtime::OneshotReceiver<WsEnding> ended_;
  std::optional<WsEnding> ending_{};
  core::runtime::ScopedTask<void> pump_;
};

}  // namespace orvane::net
