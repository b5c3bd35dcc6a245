// The rules the streaming clients share, the reader step between sends,
// chunked replay, the realtime messages and the Volcengine result budget.
#include <gtest/gtest.h>

#include <deque>

#include "asr/cloud/realtime/realtime_messages.h"
#include "asr/cloud/session/chunked_replay.h"
#include "asr/cloud/session/stream_reader.h"
#include "asr/cloud/stream_rules.h"
#include "asr/cloud/volcengine/volcengine_batch.h"
#include "asr_test_support.h"
#include "core/runtime/runtime.h"
#include "core/runtime/time.h"

namespace orvane::asr::cloud {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using local::testing::block_on;

TEST(CloudStreamingRules, RetryOfAFailedWebSocketConnect) {
  // An HTTP status settles the matter before any words do: 503 is retried despite "forbidden", and
  // 401 is not despite "timeout". Without a status the words decide, and a complaint about the key
  // outweighs "connection closed". An error that matches nothing isn't retried.
  const struct {
    net::WsConnectError error;
    bool retryable;
  } cases[] = {
      {{"forbidden", net::WsHttpRefusal{503}}, true},
      {{"timeout", net::WsHttpRefusal{401}}, false},
      {{"x", net::WsHttpRefusal{429}}, true},
      {{"Connection refused (os error 10061)"}, true},
      {{"API key invalid: connection closed"}, false},
      {{"unknown failure"}, false},
      {{"connection to wss://api.example/forbidden reset"}, true},  // words inside an address do not count
      {{"tunnel to https://api.example/forbidden failed"}, true},
      {{"代理隧道握手失败"}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(is_retryable_ws_connect_error(c.error), c.retryable) << c.error.message;
}

TEST(CloudStreamingRules, PrimaryLanguageSubtagAndQueuedChunks) {
  // The part before the first dash or underscore counts, trimmed and in lower case, and must look
  // like a short language code. "YUE" passes with three letters; "english", "AUTO" and an empty
  // first part give nothing.
  const std::pair<std::optional<std::string>, std::optional<std::string>> languages[] = {
      {"zh-CN", "zh"}, {"en_US", "en"}, {"  YUE  ", "yue"}, {"AUTO", std::nullopt}, {"english", std::nullopt},
      {"-cn", std::nullopt}, {"中文", std::nullopt}, {"zh-", "zh"}, {std::nullopt, std::nullopt}, {" ", std::nullopt}};
  for (const auto& [hint, subtag] : languages) EXPECT_EQ(primary_language_subtag(hint), subtag) << hint.value_or("none");

  auto [tx, rx] = core::runtime::unbounded_channel<std::vector<std::int16_t>>();
  // The sender is still open here, so an empty queue must return at once rather than wait for
  // more. With chunks queued, it takes them all and joins them in order.
  EXPECT_TRUE(concat_pcm_chunks(rx).empty());
  (void)tx.send({1, 2});
  (void)tx.send({3});
  EXPECT_EQ(concat_pcm_chunks(rx), (std::vector<std::int16_t>{1, 2, 3}));
}

// Records what it is asked and answers from a script.
class RecordingStream final : public AsrStream {
 public:
  // The size is noted before the failure is decided, so a refused send is counted too.
  asio::awaitable<Result<void>> send_audio(std::span<const std::int16_t> samples) override {
    sent.push_back(samples.size());
    if (fail_send_at && sent.size() == *fail_send_at) co_return fail("socket gone");
    co_return Result<void>{};
  }
  asio::awaitable<Result<void>> finish_audio() override {
    ++finishes;
    co_return Result<void>{};
  }
  asio::awaitable<Result<void>> send_keepalive(std::chrono::milliseconds) override {
    ++keepalives;
    co_return Result<void>{};
  }
  asio::awaitable<AsrOutcome> receive_final_text() override {
    // Once the script is used up, the read stays pending for an hour, so a reader with a short
    // budget has to end by its own limit.
    if (outcomes.empty()) co_await core::runtime::sleep(std::chrono::hours(1));
    AsrOutcome next = outcomes.front();
    outcomes.pop_front();
    co_return next;
  }
  asio::awaitable<Result<void>> close() override { co_return Result<void>{}; }

  std::vector<std::size_t> sent;
  // Counts from one: 2 makes the second send fail.
  std::optional<std::size_t> fail_send_at;
  int finishes = 0;
  int keepalives = 0;
  std::deque<AsrOutcome> outcomes;
};

TEST(CloudStreamingReader, KeepsInterimTextsAndReportsEverythingElseInTheProvidersWords) {
  core::runtime::Runtime runtime({.worker_threads = 0, .virtual_time = true});
  // Runs the loop until it waits, then moves the clock by exactly its budget, so a read that never
  // answers ends there. An empty result means the stream may go on; a text is the failure to
  // report.
  auto read = [&](RecordingStream& stream, std::string& latest, std::chrono::nanoseconds budget) {
    auto task = runtime.spawn(stream_reader_loop(budget, stream, latest, KeepaliveKind::Soniox));
    runtime.run_until_idle();
    runtime.advance(budget);
    return *std::move(task).join();
  };

  RecordingStream idle;
  std::string latest = "before";
  EXPECT_EQ(read(idle, latest, 0ns), std::nullopt);
  EXPECT_EQ(idle.keepalives, 1) << "budget zero: one keepalive and no read";

  RecordingStream talking;
  // After these two the script is empty, so the budget ends the loop without an error.
  talking.outcomes = {AsrInterim{"   ", 0}, AsrInterim{"你好 ", 0}};
  EXPECT_EQ(read(talking, latest, 1ms), std::nullopt);
  EXPECT_EQ(latest, "你好 ") << "a blank interim keeps the slot, a real one replaces it untrimmed";

  // A final text during the recording is itself a failure, as the service ended too early. The
  // service's own words are passed on behind the provider's name, while a read timeout is put into
  // the general text about the network.
  const std::pair<AsrOutcome, std::string> endings[] = {
      {AsrFinal{""}, "Soniox ASR 在录音结束前提前结束"},
      {AsrServiceFailure{"quota"}, "Soniox ASR 错误: quota"},
      {AsrError{"read timeout"}, "读取 Soniox ASR 结果失败: 连接超时，请检查网络"},
  };
  for (const auto& [outcome, message] : endings) {
    RecordingStream ending;
    ending.outcomes = {outcome};
    EXPECT_EQ(read(ending, latest, 1ms), message);
  }
  EXPECT_EQ(latest, "你好 ") << "an empty final text leaves the slot";
}

TEST(CloudChunkedReplay, SendsTwoHundredMillisecondChunksAtSixteenKilohertzThenFinishes) {
  // No worker threads, so the work runs on the test's own thread.
  core::runtime::Runtime runtime({.worker_threads = 0});
  // Chunks are 200 ms, or 3,200 samples at 16 kHz. One second at 48 kHz gives 16,000 samples, five
  // full chunks. 10,000 samples at 48 kHz give 3,333.3, rounded up to 3,334, so 3,200 and 134 are
  // sent. An empty clip sends nothing but still finishes the stream.
  const struct {
    std::size_t samples;
    std::uint32_t rate;
    std::vector<std::size_t> sends;
  } cases[] = {
      {48000, 48000, {3200, 3200, 3200, 3200, 3200}},
      {10000, 48000, {3200, 134}},
      {6400, 16000, {3200, 3200}},
      {0, 48000, {}},
      {3, 7, {}},  // one-sample chunks
  };
  for (const auto& c : cases) {
    RecordingStream stream;
    const std::vector<std::int16_t> clip(c.samples, 5);
    auto sent = block_on(runtime, [&]() { return send_audio_chunked(stream, clip, c.rate); });
    ASSERT_TRUE(sent);
    // At 7 Hz only the number of sends is checked: 200 ms are 1.4 samples, so the three samples go
    // out one by one.
    if (c.rate == 7) {
      EXPECT_EQ(stream.sent.size(), 3u);
    } else {
      EXPECT_EQ(stream.sent, c.sends) << c.samples;
    }
    EXPECT_EQ(stream.finishes, 1);
    std::uint64_t total = 0;
    for (std::size_t n : stream.sent) total += n;
    // The result counts the samples sent after resampling, not those of the clip.
    EXPECT_EQ(*sent, total);
  }
  RecordingStream failing;
  // The error must stop the replay: the cause gets a prefix, and the stream isn't told that the
  // audio is complete.
  failing.fail_send_at = 2;
  const std::vector<std::int16_t> clip(48000, 5);
  auto sent = block_on(runtime, [&]() { return send_audio_chunked(failing, clip, 48000); });
  ASSERT_FALSE(sent);
  EXPECT_EQ(sent.error(), "发送音频失败: socket gone");
  EXPECT_EQ(failing.finishes, 0);
}

TEST(CloudRealtimeMessages, ElevenLabsAndOpenAiMessagesAsTheServicesReadThem) {
  // Text is compared, not parsed JSON, so the key order is fixed as well. The two samples are four
  // bytes, hence the "==" at the end.
  EXPECT_EQ(elevenlabs_audio_chunk_json(std::vector<std::int16_t>{1, -1}, true),
            R"({"message_type":"input_audio_chunk","audio_base_64":"AQD//w==","sample_rate":16000,"commit":true})");
  // The blank model falls back to the default and zh_CN is cut to zh. The null for turn_detection
  // has to be written out.
  EXPECT_EQ(openai_realtime_event_json(openai_realtime_session_update("  ", "zh_CN")),
            R"({"type":"session.update","session":{"type":"transcription","audio":{"input":{"format":{"type":"audio/pcm","rate":24000},"transcription":{"model":"gpt-realtime-whisper","language":"zh"},"turn_detection":null}}}})");
  for (std::optional<std::string> hint : {std::optional<std::string>("auto"), std::optional<std::string>("english"),
                                          std::optional<std::string>()}) {
    // A hint that yields no language code leaves the key out altogether, rather than sending null
    // or "auto".
    EXPECT_EQ(openai_realtime_event_json(openai_realtime_session_update("m", hint)).find("language"), std::string::npos);
  }
  // An event without audio has no audio key.
  EXPECT_EQ(openai_realtime_event_json({.type = "input_audio_buffer.commit"}), R"({"type":"input_audio_buffer.commit"})");
  EXPECT_EQ(openai_realtime_event_json({.type = "input_audio_buffer.append", .audio = "AAA="}),
            R"({"type":"input_audio_buffer.append","audio":"AAA="})");
}

// A socket whose sends never complete, or fail at once.
class StuckOrBrokenSocket final : public net::WsMessageStream {
 public:
  // True makes each send fail at once; false makes it hang.
  explicit StuckOrBrokenSocket(bool broken) : broken_(broken) {}
  asio::awaitable<std::expected<std::optional<net::WebSocketMessage>, net::WsIoError>> receive_message() override {
    co_return std::optional<net::WebSocketMessage>{};
  }
  bool ready_to_send() const override { return true; }
  asio::awaitable<std::expected<void, net::WsIoError>> send_message(net::WebSocketMessage) override {
    if (broken_) co_return std::unexpected(net::WsIoError{"broken pipe"});
    // An hour is far beyond the senders' limit, so their own time limit must be what ends the
    // wait.
    co_await core::runtime::sleep(std::chrono::hours(1));
    co_return std::expected<void, net::WsIoError>{};
  }
  asio::awaitable<std::expected<void, net::WsIoError>> flush() override { co_return std::expected<void, net::WsIoError>{}; }
  asio::awaitable<std::expected<void, net::WsIoError>> close() override { co_return std::expected<void, net::WsIoError>{}; }

 private:
  bool broken_;
};

asio::awaitable<Result<void>> send_elevenlabs_chunk(net::WsMessageStream& socket) {
  // The chunk lives in this coroutine's frame, and awaiting the send here keeps it alive until the
  // send is over.
  std::optional<std::vector<std::int16_t>> held = std::vector<std::int16_t>(3200, 1);
  co_return co_await elevenlabs_send_message(socket, held, true);
}

asio::awaitable<Result<void>> send_openai_commit(net::WsMessageStream& socket) {
  OpenAiRealtimeClientEvent commit{.type = "input_audio_buffer.commit"};
  co_return co_await openai_realtime_send_message(socket, std::move(commit));
}

TEST(CloudRealtimeMessages, EachSenderGivesUpTenSecondsIntoAStuckSendAndNamesAFailedOne) {
  const struct {
    // The two wrappers share one signature, so a single loop can test both senders.
    asio::awaitable<Result<void>> (*send)(net::WsMessageStream&);
    std::string timed_out;
    std::string failed;
  } senders[] = {
      {&send_elevenlabs_chunk, "ElevenLabs ASR 发送音频超时", "ElevenLabs ASR 发送音频失败: broken pipe"},
      {&send_openai_commit, "OpenAI Realtime ASR 发送消息超时", "OpenAI Realtime ASR 发送消息失败: broken pipe"},
  };
  for (const auto& sender : senders) {
    core::runtime::Runtime runtime({.worker_threads = 0, .virtual_time = true});
    StuckOrBrokenSocket stuck(false);
    auto waiting = runtime.spawn(sender.send(stuck));
    // One millisecond short of ten seconds the send must still be waiting, and the next
    // millisecond ends it; together the two steps pin the limit exactly.
    runtime.advance(10s - 1ms);
    EXPECT_FALSE(waiting.is_finished()) << sender.timed_out;
    runtime.advance(1ms);
    ASSERT_TRUE(waiting.is_finished()) << sender.timed_out;
    EXPECT_EQ(*std::move(waiting).join(), fail(sender.timed_out));

    StuckOrBrokenSocket broken(true);
    auto refused = runtime.spawn(sender.send(broken));
    // The clock isn't moved, so the failure must be reported at once and with the socket's own
    // words, not as a timeout.
    runtime.run_until_idle();
    ASSERT_TRUE(refused.is_finished()) << sender.failed;
    EXPECT_EQ(*std::move(refused).join(), fail(sender.failed));
  }
}

TEST(CloudVolcengineBatch, ResultBudgetIsThirtySecondsOrOneAndAHalfTimesTheAudio) {
  // Ten seconds of audio would give 15 s, so the floor of 30 s applies. From 20 s on, one and a
  // half times the length is larger: 40 s give 60.
  EXPECT_EQ(volcengine_result_budget(10 * 16000), 30s);
  EXPECT_EQ(volcengine_result_budget(40 * 16000), 60s);
  EXPECT_EQ(volcengine_result_budget(20 * 16000 + 1600), 31s);  // 20.1 s: 30.15 rounded up
}

}  // namespace
}  // namespace orvane::asr::cloud
