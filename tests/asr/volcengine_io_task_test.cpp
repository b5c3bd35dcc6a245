// The Volcengine socket task on virtual time, over a socket stand-in: its
// heartbeat, its write limit, and what it does with what the service sends.
#include <gtest/gtest.h>

#include <deque>

#include "asr/cloud/volcengine/volcengine_io_task.h"
#include "core/runtime/runtime.h"
#include "core/runtime/task_waits.h"
#include "core/runtime/time.h"

namespace orvane::asr::cloud {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using net::WebSocketMessage;

// Reading is fed from a channel that the test writes to, and of each write only the kind is kept.
// Sending and closing share one path, so a stalled socket stalls both.
class StandInSocket final : public net::WsMessageStream {
 public:
  explicit StandInSocket(core::runtime::Receiver<std::optional<WebSocketMessage>> incoming) : incoming_(incoming) {}

  asio::awaitable<std::expected<std::optional<WebSocketMessage>, net::WsIoError>> receive_message() override {
    auto next = co_await core::runtime::recv_async(incoming_);
    // A closed channel gives an empty optional, the same value a test could send itself, and not
    // an error.
    if (!next) co_return std::optional<WebSocketMessage>{};
    co_return std::move(*next);
  }
  bool ready_to_send() const override { return true; }
  asio::awaitable<std::expected<void, net::WsIoError>> send_message(WebSocketMessage message) override {
    // An hour of virtual time is far beyond the write and close limits. The kind is recorded after
    // the sleep, so a write that is given up leaves no trace in the list.
    if (stall_writes) co_await core::runtime::sleep(std::chrono::hours(1));
    sent->push_back(message.kind);
    co_return std::expected<void, net::WsIoError>{};
  }
  asio::awaitable<std::expected<void, net::WsIoError>> flush() override { co_return std::expected<void, net::WsIoError>{}; }
  asio::awaitable<std::expected<void, net::WsIoError>> close() override {
    // Goes through send_message so that a close is recorded like any other message and obeys
    // stall_writes.
    co_return co_await send_message(WebSocketMessage::close_message());
  }

  // Shared because the task owns the socket and may destroy it when it ends, while tests still
  // read the list afterwards.
  std::shared_ptr<std::vector<WebSocketMessage::Kind>> sent = std::make_shared<std::vector<WebSocketMessage::Kind>>();
  bool stall_writes = false;

 private:
  core::runtime::Receiver<std::optional<WebSocketMessage>> incoming_;
};

// Holds the test's ends of the three channels around the task: messages from the service, frames
// from the session, and events reported back. Time and tasks move only when a test drives the
// runtime, so each test first queues its input or sets the socket up and then runs.
struct IoTask : ::testing::Test {
  IoTask() {
    auto [in_tx, in_rx] = core::runtime::unbounded_channel<std::optional<WebSocketMessage>>();
    service = in_tx;
    auto socket_owned = std::make_unique<StandInSocket>(in_rx);
    // Taken before ownership moves into the task. It is valid only as long as the socket lives, so
    // use it while the task is still running.
    socket = socket_owned.get();
    sent = socket->sent;
    auto [frame_tx, frame_rx] = core::runtime::unbounded_channel<VolcengineQueueItem>();
    // The local copy goes away when the constructor returns, which leaves this member as the
    // session's only sender. The dropped-session test depends on that.
    frames = frame_tx;
    auto [event_tx, event_rx] = core::runtime::unbounded_channel<VolcengineReaderEvent>();
    events = event_rx;
    task.emplace(runtime.spawn(volcengine_io_task(std::move(socket_owned), frame_rx, event_tx, alive)));
    // Lets the task start and reach its first wait, so its timers count from time zero before a
    // test advances the clock.
    runtime.run_until_idle();
  }

  // Takes what is queued without waiting, so run the runtime first. The events are removed, and a
  // second call returns only newer ones.
  std::vector<VolcengineReaderEvent> drain_events() {
    std::vector<VolcengineReaderEvent> out;
    while (auto event = events.try_recv()) out.push_back(std::move(*event));
    return out;
  }

  // Declared first and therefore destroyed last, after the task handle and the channel ends.
  core::runtime::Runtime runtime{{.worker_threads = 0, .virtual_time = true}};
  core::runtime::Sender<std::optional<WebSocketMessage>> service;
  StandInSocket* socket = nullptr;
  std::shared_ptr<std::vector<WebSocketMessage::Kind>> sent;
  core::runtime::Sender<VolcengineQueueItem> frames;
  core::runtime::Receiver<VolcengineReaderEvent> events;
  std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>>(true);
  // Optional because the task can be spawned only once the constructor has made its channels.
  std::optional<core::runtime::TaskHandle<void>> task;
};

TEST_F(IoTask, AnIdleSessionPingsEveryFifteenSecondsAndNothingElse) {
  // Pings fall at 15 s and 30 s; the next would come at 45 s, so 40 s gives exactly two.
  runtime.advance(40s);
  EXPECT_EQ(*sent, (std::vector{WebSocketMessage::Kind::ping, WebSocketMessage::Kind::ping}));
  EXPECT_TRUE(alive->load());
}

TEST_F(IoTask, AFrameNotWrittenWithinFiveSecondsEndsTheConnection) {
  socket->stall_writes = true;
  (void)frames.send(VolcengineQueueItem{std::string("frame")});
  // Exactly the limit: the write, begun at time zero, must be given up at 5 s and not later.
  runtime.advance(5s);
  const auto reported = drain_events();
  ASSERT_EQ(reported.size(), 1u);
  ASSERT_TRUE(std::holds_alternative<VolcengineSocketError>(reported[0]));
  EXPECT_EQ(std::get<VolcengineSocketError>(reported[0]).message, "WebSocket write timeout (5s)");
  EXPECT_FALSE(alive->load()) << "the session refuses later frames";
}

TEST_F(IoTask, BinaryMessagesAreDecodedTextIsIgnoredAndACloseIsReportedOnce) {
  (void)service.send(WebSocketMessage::binary_message(std::string{0x11, static_cast<char>(0x93), 0x10, 0x00}));
  (void)service.send(WebSocketMessage::text_message("hello"));
  (void)service.send(WebSocketMessage::binary_message("x"));
  (void)service.send(WebSocketMessage::close_message());
  // All four messages are queued before the task runs. Three events come out because the text
  // message yields none, and their order matches the order of sending.
  runtime.run_until_idle();
  const auto reported = drain_events();
  ASSERT_EQ(reported.size(), 3u);
  EXPECT_TRUE(std::holds_alternative<VolcengineServerResponse>(reported[0]));
  EXPECT_TRUE(std::holds_alternative<VolcengineServerResponse>(reported[1])) << "a short frame is an acknowledgement";
  EXPECT_TRUE(std::holds_alternative<VolcengineClosed>(reported[2]));
  EXPECT_TRUE(task->is_finished());
  EXPECT_FALSE(alive->load());
}

TEST_F(IoTask, ACloseRequestWritesACloseMessageAndEndsTheTask) {
  (void)frames.send(VolcengineQueueItem{});
  // A queue item without a frame is the close request. No time passes here, so no ping can mix
  // into the list of writes.
  runtime.run_until_idle();
  EXPECT_EQ(*sent, std::vector{WebSocketMessage::Kind::close});
  EXPECT_TRUE(task->is_finished());
  EXPECT_FALSE(alive->load()) << "the session refuses later frames";
}

TEST_F(IoTask, ACloseWriteThatHangsIsGivenUpAfterTwoSeconds) {
  socket->stall_writes = true;
  (void)frames.send(VolcengineQueueItem{});
  // Stopping one millisecond short and then stepping over it pins the limit at 2 s. The stalled
  // write would need an hour, so only the limit can end the task.
  runtime.advance(2s - 1ms);
  EXPECT_FALSE(task->is_finished());
  runtime.advance(1ms);
  EXPECT_TRUE(task->is_finished());
  EXPECT_FALSE(alive->load());
}

TEST_F(IoTask, ADroppedSessionEndsTheTaskWithoutACloseMessage) {
  // Assigning the sender of an unrelated new channel releases the last sender of the old one. The
  // service channel stays open, so the task can end only because of the frame side.
  frames = core::runtime::unbounded_channel<VolcengineQueueItem>().first;  // the session's sender is gone
  runtime.run_until_idle();
  EXPECT_TRUE(task->is_finished());
  // This is the difference from a close request, which writes a close message before the task
  // ends.
  EXPECT_TRUE(sent->empty());
  EXPECT_FALSE(alive->load());
}

}  // namespace
}  // namespace orvane::asr::cloud
