#pragma once
// The WebSocket of one speech session, used from the caller's task. Reads
// come from the connection's inbox (net/ws/ws_inbox.h), so a read the caller
// abandons at a time limit loses nothing: the message waits for the next
// read. Writes take the write lock, so a sender never waits for a reader.
// Pings are answered by the connection itself (the WebSocket layer sends
// the pong with the same payload); they still reach the reader, which
// ignores them.
//
// Made and used inside tasks of one runtime; its operations must not overlap
// with themselves (one read, one write at a time), which the clients' own
// exclusive operations guarantee.
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/result.h"
#include "core/runtime/async_mutex.h"
#include "net/ws/ws_inbox.h"
#include "net/ws/ws_types.h"

namespace orvane::asr::cloud {

class WsLink {
 public:
  // Starts the inbox on the current runtime.
  explicit WsLink(std::unique_ptr<net::WsMessageStream> socket);
  // Drops the connection without a close frame.
  ~WsLink();
  WsLink(const WsLink&) = delete;
  WsLink& operator=(const WsLink&) = delete;

  // The next message; none once the connection has ended (then for good),
  // or the read error that ended it.
  boost::asio::awaitable<net::WsReceived> receive() { return inbox_.receive(); }

  // One message under the write lock, within `limit` counted once the lock is
  // held: "WebSocket send timeout ({}s)", or, when the connection has ended,
  // "WebSocket closed by server: code={}, reason={}" or "WebSocket error: {}"
  // (the read error), else "WebSocket send error: {}".
  boost::asio::awaitable<Result<void>> send(net::WebSocketMessage message, std::chrono::seconds limit);
  // A close frame without code or reason within `limit`; the outcome is ignored.
  boost::asio::awaitable<void> send_close(std::chrono::seconds limit);

 private:
  std::shared_ptr<net::WsMessageStream> socket_;
  core::runtime::AsyncMutex write_lock_;
  net::WsInbox inbox_;
};

// The name of a close code as the clients log it: "Normal", "Policy", ...;
// other codes by their range with the number, as in "Library(4001)".
std::string ws_close_code_name(std::uint16_t code);

}  // namespace orvane::asr::cloud
