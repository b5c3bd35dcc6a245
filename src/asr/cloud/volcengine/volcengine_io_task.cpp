/*
 * Runs the socket side of a recognition session: one coroutine sends queued frames and heartbeat
 * pings, the other decodes what arrives and passes it on as events. Both share one RealtimeSocket
 * and the event channel, and the task lasts until either of them returns. Its end, whatever the
 * cause, clears the shared connection flag.
 */
#include "asr/cloud/volcengine/volcengine_io_task.h"

#include <chrono>

#include "asr/cloud/log_target.h"
#include "asr/cloud/realtime/realtime_socket.h"
#include "asr/cloud/stream_rules.h"
#include "core/runtime/runtime.h"
#include "core/runtime/task_waits.h"
#include "core/runtime/time.h"
#include "log/log.h"

namespace orvane::asr::cloud {

namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using net::WebSocketMessage;

constexpr auto kHeartbeat = 15s;
constexpr auto kWriteLimit = 5s;

using Events = core::runtime::Sender<VolcengineReaderEvent>;

// Runs however the task ends, an abort included.
struct EndOfTask {
  // Shared with the holder of the session, so the flag can still be read after the task is gone.
  std::shared_ptr<std::atomic<bool>> alive;
  ~EndOfTask() {
    alive->store(false);
    log::debug(kLogTarget, "[VolcengineASR] IO task exiting");
  }
};

// false when the client stopped listening.
bool deliver(const Events& events, VolcengineReaderEvent event) { return events.try_send(std::move(event)).has_value(); }

asio::awaitable<void> read_socket(RealtimeSocket& socket, Events events) {
  for (;;) {
    auto received = co_await socket.receive();
    if (!received) {
      deliver(events, VolcengineSocketError{received.error().message});
      co_return;
    }
    // An empty result and a close frame both mean the service ended the connection, and both are
    // reported as closed, not as an error.
    if (!*received || (*received)->kind == WebSocketMessage::Kind::close) {
      deliver(events, VolcengineClosed{});
      co_return;
    }
    if ((*received)->kind != WebSocketMessage::Kind::binary) continue;  // text and control frames
    // A service error or damaged frame is passed on as an event like a response, and reading
    // continues; what it means for the session is left to the receiver.
    auto decoded = parse_volcengine_response((*received)->data);
    VolcengineReaderEvent event = decoded ? VolcengineReaderEvent(std::move(*decoded))
                                          : VolcengineReaderEvent(std::move(decoded.error()));
    if (!deliver(events, std::move(event))) co_return;
  }
}

asio::awaitable<void> write_queue(RealtimeSocket& socket, core::runtime::Receiver<VolcengineQueueItem> queue,
                                  Events events) {
  const core::Clock& clock = core::runtime::Runtime::require_current("volcengine_io_task").clock();
  // Ticks keep a fixed 15 s spacing from the start, and sending audio does not postpone them. Each
  // wait is only the time left: after a frame at 10 s, the next wait is 5 s.
  auto next_tick = clock.now_monotonic() + kHeartbeat;
  for (;;) {
    const auto until_tick = next_tick - clock.now_monotonic();
    auto item = co_await core::runtime::detail::race(core::runtime::recv_async(queue), core::runtime::sleep(until_tick));
    // Empty when the sleep finished first, meaning a heartbeat is due. The two tests after this
    // block look at a received item.
    if (!item) {
      next_tick += kHeartbeat;
      auto ping = WebSocketMessage{WebSocketMessage::Kind::ping, {}, {}};
      auto pinged = co_await socket.send_within(std::move(ping), kWriteLimit);
      // An error and a false result are treated alike: either ends the task.
      if (!pinged || !*pinged) {
        deliver(events, VolcengineSocketError{"Heartbeat ping failed"});
        co_return;
      }
      log::debug(kLogTarget, "[VolcengineASR] Heartbeat ping sent");
      continue;
    }
    if (!*item) co_return;  // every sender gone
    // An item without a frame is the request to close. It waits its turn in the queue, so frames
    // queued earlier are written first. This branch delivers no event.
    if (!(*item)->frame) {
      const net::CloseFrame normal{1000, ""};
      co_await socket.send_close(kCloseLimit, normal);
      co_return;
    }
    // Each write is awaited before the next item is taken, so frames leave in queue order and
    // pings fall between them.
    auto frame = WebSocketMessage::binary_message(std::move(*(*item)->frame));
    auto written = co_await socket.send_worded(std::move(frame), kWriteLimit, "WebSocket write timeout (5s)",
                                               "WebSocket write error: ");
    if (!written) {
      deliver(events, VolcengineSocketError{std::move(written.error())});
      co_return;
    }
  }
}

}  // namespace

asio::awaitable<void> volcengine_io_task(std::unique_ptr<net::WsMessageStream> socket,
                                         core::runtime::Receiver<VolcengineQueueItem> frame_queue,
                                         core::runtime::Sender<VolcengineReaderEvent> responses,
                                         std::shared_ptr<std::atomic<bool>> connection_alive) {
  // Declared before `connection`, so it is destroyed after it: the flag turns false only once the
  // RealtimeSocket is gone.
  EndOfTask end{std::move(connection_alive)};
  RealtimeSocket connection(std::move(socket));
  // Reading and writing run side by side; whichever ends first ends the other.
  (void)co_await core::runtime::detail::race(write_queue(connection, std::move(frame_queue), responses),
                                             read_socket(connection, responses));
}

}  // namespace orvane::asr::cloud
