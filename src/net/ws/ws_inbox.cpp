#include "net/ws/ws_inbox.h"

#include "core/runtime/runtime.h"
#include "core/runtime/task_waits.h"

namespace orvane::net {

namespace {

namespace asio = boost::asio;

// Ends with the connection: after its end or first error nothing follows.
asio::awaitable<void> pump(std::shared_ptr<WsMessageStream> stream, core::runtime::Sender<WsReceived> queue) {
  for (;;) {
    WsReceived received = co_await stream->receive_message();
    const bool last = !received || !*received;
    if (!queue.try_send(std::move(received)) || last) co_return;
  }
}

}  // namespace

WsInbox::WsInbox(std::shared_ptr<WsMessageStream> stream) {
  auto [sender, receiver] = core::runtime::unbounded_channel<WsReceived>();
  queue_ = std::move(receiver);
  pump_ = core::runtime::ScopedTask<void>(
      core::runtime::Runtime::require_current("WsInbox").spawn(pump(std::move(stream), std::move(sender))));
}

asio::awaitable<WsReceived> WsInbox::receive() {
  auto received = co_await core::runtime::recv_async(queue_);
  if (!received) co_return WsReceived{std::nullopt};
  co_return std::move(*received);
}

}  // namespace orvane::net
