/*
 * A pump task moves messages from the stream into an unbounded queue that receive() reads, and
 * reports once through a oneshot how the connection ended, which ending() reads. Both waits touch
 * just these channels, so a wait that is given up leaves the socket read running.
 */
#include "net/ws/ws_inbox.h"

#include "core/runtime/runtime.h"
#include "core/runtime/task_waits.h"
#include "core/runtime/time.h"

namespace orvane::net {

namespace {

namespace asio = boost::asio;

// Ends with the connection: after its end or first error nothing follows.
// How it ended goes to `ended`.
asio::awaitable<void> pump(std::shared_ptr<WsMessageStream> stream, core::runtime::Sender<WsReceived> queue,
                           core::runtime::OneshotSender<WsEnding> ended) {
  WsEnding ending;
  for (;;) {
    WsReceived received = co_await stream->receive_message();
    const bool last = !received || !*received;
    if (!received) {
      ending.error = received.error().message;
    } else if (*received && (*received)->kind == WebSocketMessage::Kind::close && (*received)->close) {
      // A close frame does not stop the loop; reading goes on until the stream reports its end or
      // an error, so an ending can hold both.
      ending.close = (*received)->close;
    }
    // Sent before the last item is queued, so whoever takes that item finds the ending already
    // there.
    if (last) (void)std::move(ended).send(std::move(ending));
    if (!queue.try_send(std::move(received)) || last) co_return;
  }
}

}  // namespace

WsInbox::WsInbox(std::shared_ptr<WsMessageStream> stream) {
  auto [sender, receiver] = core::runtime::unbounded_channel<WsReceived>();
  queue_ = std::move(receiver);
  auto [ended_sender, ended_receiver] = core::runtime::oneshot<WsEnding>();
  ended_ = std::move(ended_receiver);
  pump_ = core::runtime::ScopedTask<void>(core::runtime::Runtime::require_current("WsInbox").spawn(
      pump(std::move(stream), std::move(sender), std::move(ended_sender))));
}

asio::awaitable<std::optional<WsEnding>> WsInbox::ending(std::chrono::milliseconds limit) {
  // The oneshot yields its value a single time, so it is kept for later calls; after a timeout
  // nothing is kept and the next call waits again.
  if (!ending_) {
    auto ended = co_await core::runtime::timeout(limit, core::runtime::recv_async(ended_));
    if (ended && *ended) ending_ = std::move(**ended);
  }
  co_return ending_;
}

asio::awaitable<WsReceived> WsInbox::receive() {
  auto received = co_await core::runtime::recv_async(queue_);
  // A closed and drained queue reads as a normal end, also after an error was handed out.
  if (!received) co_return WsReceived{std::nullopt};
  co_return std::move(*received);
}

}  // namespace orvane::net
