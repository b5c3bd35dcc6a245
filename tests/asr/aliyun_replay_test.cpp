// Aliyun's replay of a finished recording on virtual time, with stand-in
// realtime sessions: the pacing per speed, the traffic-limit retry at
// 35, 25, 12 and 6 x, joined segments, the final wait, and the fallback
// from server turn detection to manual segments.
#include <gtest/gtest.h>

#include <deque>

#include "asr/cloud/aliyun/aliyun_batch.h"
#include "core/runtime/runtime.h"
#include "core/runtime/time.h"

namespace orvane::asr::cloud {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;

// Unusual capitals: the retry has to recognise the limit by its words even when they are written
// like this.
constexpr const char* kTrafficLimit = "Throttling: INPUT TRAFFIC EXCEEDS the limit";

// What each stand-in session ends with, in opening order; the last repeats.
struct SessionEnd {
  AsrOutcome outcome;
  bool only_interims = false;  // interim texts a second apart, never a final one
};

struct Sends {
  bool vad = false;
  std::vector<std::pair<std::chrono::steady_clock::time_point, std::size_t>> chunks{};  // when, how many samples
  bool finished = false;
  bool closed = false;
};

struct Sessions {
  std::deque<SessionEnd> ends{};
  std::vector<Sends> opened{};
};

class StandInSession final : public AsrStream {
 public:
  // open_session adds the record first, so the last one in opened belongs to this session. It is
  // held by index, since a pointer into the vector would dangle when a later session makes it
  // grow.
  StandInSession(Sessions& sessions, SessionEnd end) : sessions_(sessions), index_(sessions.opened.size() - 1), end_(std::move(end)) {}

  asio::awaitable<Result<void>> send_audio(std::span<const std::int16_t> samples) override {
    // Virtual time, so the gaps between chunks do not depend on the speed of the machine.
    sends().chunks.emplace_back(core::runtime::Runtime::current()->clock().now_monotonic(), samples.size());
    co_return Result<void>{};
  }
  asio::awaitable<Result<void>> finish_audio() override {
    sends().finished = true;
    co_return Result<void>{};
  }
  asio::awaitable<AsrOutcome> receive_final_text() override {
    if (end_.only_interims) {
      co_await core::runtime::sleep(1s);
      co_return AsrInterim{"…", 0};
    }
    co_return end_.outcome;
  }
  asio::awaitable<Result<void>> close() override {
    sends().closed = true;
    co_return Result<void>{};
  }

 private:
  Sends& sends() { return sessions_.opened[index_]; }
  Sessions& sessions_;
  std::size_t index_;
  SessionEnd end_;
};

AliyunRecognition stand_ins(Sessions& sessions, std::string model = "qwen3-asr-flash") {
  AliyunRecognition recognition{.api_key = "k", .model = std::move(model)};
  recognition.open_session = [&sessions](bool vad) -> asio::awaitable<Result<std::unique_ptr<AsrStream>>> {
    sessions.opened.push_back({.vad = vad});
    SessionEnd end = sessions.ends.front();
    // Keeps the last entry, so a list of one serves any number of sessions.
    if (sessions.ends.size() > 1) sessions.ends.pop_front();
    co_return std::unique_ptr<AsrStream>(std::make_unique<StandInSession>(sessions, std::move(end)));
  };
  return recognition;
}

class AliyunReplay : public ::testing::Test {
 protected:
  // No worker threads: the coroutines run on the test's own thread, and time moves only when the
  // test advances it.
  core::runtime::Runtime runtime_{{.worker_threads = 0, .virtual_time = true}};

  template <class T>
  T run(asio::awaitable<T> work) {
    auto task = runtime_.spawn(std::move(work));
    runtime_.run_until_idle();
    // Steps through at most 100 s of virtual time: enough for the 30 s wait, and a bound for a
    // replay that never ends.
    for (int i = 0; i < 100'000 && !task.is_finished(); ++i) runtime_.advance(1ms);
    auto joined = std::move(task).join();
    if (!joined) throw std::runtime_error("the replay did not finish");
    return std::move(*joined);
  }
  std::chrono::steady_clock::time_point now() const { return runtime_.clock().now_monotonic(); }
};

double gap_ms(const Sends& sends, std::size_t i) {
  return std::chrono::duration<double, std::milli>(sends.chunks[i + 1].first - sends.chunks[i].first).count();
}

TEST_F(AliyunReplay, TrafficLimitRetriesTheSegmentAtEachSlowerSpeed) {
  Sessions sessions{.ends = {{AsrServiceFailure{kTrafficLimit}}, {AsrServiceFailure{kTrafficLimit}},
                             {AsrServiceFailure{kTrafficLimit}}, {AsrFinal{"第四次"}}}};
  const AliyunRecognition recognition = stand_ins(sessions);
  const std::vector<std::int16_t> samples(32'000, 5);  // five chunks of 6,400
  auto text = run(transcribe_aliyun_segments(recognition, samples, {{0, 32'000}}, false));
  EXPECT_EQ(text.value_or(text.error()), "第四次") << "only the last attempt's text";

  ASSERT_EQ(sessions.opened.size(), 4u);
  // 6,400 samples are 400 ms at 16 kHz: 400 / 25 = 16 ms, 400 / 12 = 33.3 ms and 400 / 6 = 66.7 ms
  // between chunks. The fastest speed is paced by bytes, so its gap is 13.168 ms and not 400 / 35
  // = 11.4 ms.
  const double expected_gap_ms[] = {13.168, 16.0, 1000.0 / 30.0, 1000.0 / 15.0};  // 35x (bytes), 25x, 12x, 6x
  for (std::size_t attempt = 0; attempt < 4; ++attempt) {
    const Sends& sends = sessions.opened[attempt];
    ASSERT_EQ(sends.chunks.size(), 5u) << "each attempt replays the segment from its start";
    for (std::size_t i = 0; i + 1 < 5; ++i) EXPECT_NEAR(gap_ms(sends, i), expected_gap_ms[attempt], 0.01) << attempt;
    EXPECT_TRUE(sends.finished);
    EXPECT_TRUE(sends.closed);
  }
}

TEST_F(AliyunReplay, TheFourthTrafficLimitEndsTheReplayAndOtherFailuresAreNotRetried) {
  // The single entry repeats without end, so four sessions mean that the replay gave up by itself
  // after its four speeds.
  Sessions limited{.ends = {{AsrServiceFailure{kTrafficLimit}}}};
  const AliyunRecognition recognition = stand_ins(limited);
  const std::vector<std::int16_t> samples(6'400, 5);
  auto text = run(transcribe_aliyun_segments(recognition, samples, {{0, 6'400}}, false));
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error(), std::string("云端转写错误: ") + kTrafficLimit);
  EXPECT_EQ(limited.opened.size(), 4u);

  // The blanks around the message are cut off in the error.
  Sessions refused{.ends = {{AsrServiceFailure{" Unauthorized "}}}};
  const AliyunRecognition other = stand_ins(refused);
  auto refusal = run(transcribe_aliyun_segments(other, samples, {{0, 6'400}}, false));
  ASSERT_FALSE(refusal);
  EXPECT_EQ(refusal.error(), "云端转写错误: Unauthorized");
  EXPECT_EQ(refused.opened.size(), 1u);

  // An AsrError gets another beginning than a service failure: 失败 in place of 错误.
  Sessions broken{.ends = {{AsrError{"WebSocket error: reset"}}}};
  const AliyunRecognition failing = stand_ins(broken);
  auto failure = run(transcribe_aliyun_segments(failing, samples, {{0, 6'400}}, false));
  EXPECT_EQ(failure.error(), "云端转写失败: WebSocket error: reset");
}

TEST_F(AliyunReplay, SegmentsAreJoinedAsReceivedAndAOneSampleSegmentGetsOneChunk) {
  Sessions sessions{.ends = {{AsrFinal{"甲 "}}, {AsrFinal{"乙"}}}};
  const AliyunRecognition recognition = stand_ins(sessions, "fun-asr-realtime");
  const std::vector<std::int16_t> samples(880'001, 5);
  // Segments are half-open sample ranges: {880'000, 880'001} holds one sample, and 880,000 / 1,600
  // gives the 550 chunks. The blank after 甲 comes from the session's text; joining neither adds
  // nor removes one.
  auto text = run(transcribe_aliyun_segments(recognition, samples, {{0, 880'000}, {880'000, 880'001}}, false));
  EXPECT_EQ(text.value_or(text.error()), "甲 乙");
  ASSERT_EQ(sessions.opened.size(), 2u);
  EXPECT_EQ(sessions.opened[0].chunks.size(), 550u) << "Fun-ASR chunks of 1,600 samples";
  ASSERT_EQ(sessions.opened[1].chunks.size(), 1u);
  EXPECT_EQ(sessions.opened[1].chunks[0].second, 1u);
}

TEST_F(AliyunReplay, OnlyInterimResultsEndInTheTimeoutAfterThirtySeconds) {
  // A new interim text every second must not renew the wait, or the replay would never time out.
  Sessions sessions{.ends = {{AsrFinal{}, true}}};
  const AliyunRecognition recognition = stand_ins(sessions);
  const auto started = now();
  auto text = run(transcribe_aliyun_segments(recognition, std::vector<std::int16_t>{}, {{0, 0}}, false));
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error(), "云端转写超时");
  EXPECT_TRUE(sessions.opened.at(0).chunks.empty()) << "an empty segment sends no chunk";
  EXPECT_TRUE(sessions.opened[0].finished);
  EXPECT_TRUE(sessions.opened[0].closed);
  const auto waited = now() - started;
  EXPECT_GE(waited, 30s);
  EXPECT_LT(waited, 32s);
}

TEST_F(AliyunReplay, AFailedTurnDetectionReplayFallsBackToManualSegmentsOnce) {
  Sessions sessions{.ends = {{AsrServiceFailure{"vad refused"}}, {AsrFinal{"手动"}}}};
  AliyunRecognition recognition = stand_ins(sessions);
  // Recordings come in at 48 kHz here. The level of 500 keeps this one clear of the near-silence
  // rule tested further down.
  const std::vector<std::int16_t> samples(48'000 * 70, 500);  // 70 s
  auto text = run(transcribe_batch_aliyun(recognition, samples, true));
  EXPECT_EQ(text.value_or(text.error()), "手动手动");
  ASSERT_EQ(sessions.opened.size(), 3u) << "one whole session, then two manual segments";
  EXPECT_TRUE(sessions.opened[0].vad);
  EXPECT_FALSE(sessions.opened[1].vad);
}

TEST_F(AliyunReplay, FunAsrRealtimeRunsManualSegmentsWithoutFallbackAndNearSilenceDropsTheText) {
  Sessions failing{.ends = {{AsrServiceFailure{"boom"}}}};
  const std::vector<std::int16_t> two_minutes(48'000 * 120, 500);
  // Passes true like the test above, yet the session opens without turn detection and one failure
  // ends the replay. The temporary recognition lasts until run has returned.
  auto failure = run(transcribe_batch_aliyun(stand_ins(failing, "fun-asr-realtime"), two_minutes, true));
  EXPECT_EQ(failure.error(), "云端转写错误: boom");
  ASSERT_EQ(failing.opened.size(), 1u) << "a failure is final";
  EXPECT_FALSE(failing.opened[0].vad);

  Sessions quiet{.ends = {{AsrFinal{"嗯"}}}};
  // 48,000 samples are one second. At that length a level of 9 counts as silence and the
  // recognised text is dropped; one sample shorter, even zeros keep it.
  auto dropped = run(transcribe_batch_aliyun(stand_ins(quiet), std::vector<std::int16_t>(48'000, -9), true));
  EXPECT_EQ(dropped.value_or(dropped.error()), "");
  auto kept = run(transcribe_batch_aliyun(stand_ins(quiet), std::vector<std::int16_t>(47'999, 0), true));
  EXPECT_EQ(kept.value_or(kept.error()), "嗯");
}

TEST_F(AliyunReplay, AFlashRecordingOverFiveMinutesIsRefusedBeforeAnyRequest) {
  // Five minutes are 300 * 48,000 = 14,400,000 samples; the 3 extra make one sample at 16 kHz,
  // just over the limit.
  const std::vector<std::int16_t> too_long(14'400'003, 0);
  AliyunRecognition recognition{.api_key = "k", .model = " fun-asr-flash-2026-06-15 ", .rest = {.base = "http://127.0.0.1:9"}};
  auto refused = run(transcribe_batch_aliyun(recognition, too_long, true));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "阿里云 Fun-ASR Flash 同步转写最长支持 5 分钟音频，请缩短录音或切换实时模型");
}

}  // namespace
}  // namespace orvane::asr::cloud
