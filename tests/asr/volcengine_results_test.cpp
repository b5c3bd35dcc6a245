// A Volcengine session's reading of what its socket task hands back, on
// virtual time: interim and final texts on both endpoints, the service's
// error codes, the read limit, and close.
#include <gtest/gtest.h>

#include "asr/cloud/volcengine/volcengine_client.h"
#include "core/runtime/runtime.h"

namespace orvane::asr::cloud {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;

// A result: its text, one utterance per entry of `definite`, and the last-package flag.
VolcengineReaderEvent result(std::string text, std::vector<bool> definite, bool last = false,
                             std::int32_t code = 20000000) {
  VolcengineServerResponse response;
  response.code = code;
  response.is_last_package = last;
  VolcengineAsrResult body{std::move(text), std::vector<VolcengineUtterance>{}};
  // Every utterance repeats the whole text, read from body because the parameter has been moved
  // from. With {true, false} there are two utterances and only the first is definite; an empty
  // list gives a present but empty vector.
  for (bool d : definite) body.utterances->push_back({body.text, 0, 0, d});
  response.result = std::move(body);
  return response;
}

// A frame without JSON.
VolcengineReaderEvent acknowledgement() {
  // The result stays unset and the code keeps its default, so the session can recognise it only by
  // what is missing and by the message.
  VolcengineServerResponse response;
  response.message = "ack";
  return response;
}

// Puts the kind of outcome in front of its text, so one string comparison checks both. The last
// line expects the one remaining alternative and throws if the variant ever gains another.
std::string describe(const AsrOutcome& outcome) {
  if (const auto* interim = std::get_if<AsrInterim>(&outcome)) return "interim " + interim->text;
  if (const auto* final_text = std::get_if<AsrFinal>(&outcome)) return "final " + final_text->text;
  if (const auto* failure = std::get_if<AsrServiceFailure>(&outcome)) return "failure " + failure->message;
  return "error " + std::get<AsrError>(outcome).message;
}

// There is no socket task here: the test plays its part, sending reader events into one channel
// and looking at what the client queues in the other.
struct VolcengineResults : ::testing::Test {
  // Each call makes new channels and a new client, so events left unread by one case cannot reach
  // the next. The returned reference is valid until the next call.
  VolcengineAsrClient& open(bool streaming) {
    auto [frame_tx, frame_rx] = core::runtime::unbounded_channel<VolcengineQueueItem>();
    frames = frame_rx;
    auto [event_tx, event_rx] = core::runtime::unbounded_channel<VolcengineReaderEvent>();
    events = event_tx;
    client = std::make_unique<VolcengineAsrClient>(core::runtime::ScopedTask<void>{}, frame_tx, event_rx,
                                                   std::make_shared<std::atomic<bool>>(true), streaming);
    return *client;
  }

  // Reads until the final text or a failure, or for `limit` reads.
  std::vector<std::string> read_all(int limit = 5) {
    std::vector<std::string> seen;
    for (int i = 0; i < limit; ++i) {
      auto reading = runtime.spawn(client->receive_final_text());
      runtime.run_until_idle();
      // A reading that still waits once the runtime is idle has no more events. Time does not
      // advance, so its timeout cannot fire, and the loop returns what it has instead of blocking
      // in join.
      if (!reading.is_finished()) break;
      AsrOutcome outcome = *std::move(reading).join();
      seen.push_back(describe(outcome));
      // Only an interim text allows another read; a final text, a failure or an error ends the
      // loop.
      if (!std::holds_alternative<AsrInterim>(outcome)) break;
    }
    return seen;
  }

  core::runtime::Runtime runtime{{.worker_threads = 0, .virtual_time = true}};
  core::runtime::Receiver<VolcengineQueueItem> frames;
  core::runtime::Sender<VolcengineReaderEvent> events;
  std::unique_ptr<VolcengineAsrClient> client;
};

TEST_F(VolcengineResults, InterimAndFinalTextsOnBothEndpoints) {
  // Without streaming, a definite utterance does not finish the text; only the last-package flag
  // does. With streaming, a definite result that is not last gives no outcome of its own: "今天" is
  // held and joined to "天气很好" in the final text. A service code or an early close becomes a
  // failure, while socket and frame errors become errors with a prefix.
  const struct {
    std::string name;
    bool streaming;
    std::vector<VolcengineReaderEvent> received;
    std::vector<std::string> outcomes;
  } cases[] = {
      {"non-streaming: each result replaces the text",
       false,
       {result("今天", {true, false}), result("今天天气", {false}), result("今天天气很好", {true, true}, true)},
       {"interim 今天", "interim 今天天气", "final 今天天气很好"}},
      {"streaming: definite results add up", true, {result("今天", {true}), result("天气很好", {true}, true)},
       {"final 今天天气很好"}},
      {"a last package without text keeps what was read", true, {result("今天", {true}), result("", {}, true)},
       {"final 今天"}},
      {"a last package before any text", false, {result("", {}, true)}, {"final "}},
      {"an acknowledgement is skipped", false,
       {acknowledgement(), result("好", {true}, true)}, {"final 好"}},
      {"the service's error code", false, {result("", {}, false, 55000031)}, {"failure 火山服务器繁忙，请稍后重试"}},
      {"the service closes first", false, {VolcengineClosed{}},
       {"failure Volcengine ASR 连接在转写完成前中断，请重试"}},
      {"a socket error", false, {VolcengineSocketError{"Heartbeat ping failed"}},
       {"error WebSocket error: Heartbeat ping failed"}},
      {"a damaged frame", false, {VolcengineFrameError{"gzip decompression failed: bad header"}},
       {"error Failed to parse response: gzip decompression failed: bad header"}},
  };
  for (const auto& c : cases) {
    open(c.streaming);
    // Everything is queued before the first read, so no case depends on timing.
    for (const auto& event : c.received) (void)events.send(event);
    EXPECT_EQ(read_all(), c.outcomes) << c.name;
  }
}

TEST_F(VolcengineResults, TenQuietSecondsEndTheReadingAndCloseTheStream) {
  VolcengineAsrClient& volcengine = open(false);
  auto reading = runtime.spawn(volcengine.receive_final_text());
  // One millisecond short of the limit the reading must still wait; the next step reaches exactly
  // 10 s.
  runtime.advance(10s - 1ms);
  EXPECT_FALSE(reading.is_finished());
  runtime.advance(1ms);
  ASSERT_TRUE(reading.is_finished());
  EXPECT_EQ(describe(*std::move(reading).join()), "error WebSocket read timeout (10s)");

  const std::vector<std::int16_t> chunk(320, 1);
  auto sending = runtime.spawn(volcengine.send_audio(chunk));
  runtime.run_until_idle();
  // The timeout has marked the stream closed, so sending fails before a frame is made.
  EXPECT_EQ(*std::move(sending).join(), fail("Stream is closed"));
  // The empty queue also shows that the timeout itself queued no close request.
  EXPECT_FALSE(frames.try_recv()) << "nothing was queued";
}

TEST_F(VolcengineResults, CloseQueuesOneCloseRequestAndASecondCloseReturnsAtOnce) {
  VolcengineAsrClient& volcengine = open(false);
  auto closing = runtime.spawn(volcengine.close());
  // Nothing answers the close request here, so close has to finish by itself within these 100 ms.
  runtime.advance(100ms);
  ASSERT_TRUE(closing.is_finished());
  auto again = runtime.spawn(volcengine.close());
  // Runs without advancing time, so the second close would stay unfinished if it waited at all.
  runtime.run_until_idle();
  EXPECT_TRUE(again.is_finished());
  // Looked at only after both closes, so a second request would show up in the queue.
  auto request = frames.try_recv();
  ASSERT_TRUE(request);
  EXPECT_FALSE(request->frame) << "a close request, not a frame";
  EXPECT_FALSE(frames.try_recv()) << "one request only";
}

}  // namespace
}  // namespace orvane::asr::cloud
