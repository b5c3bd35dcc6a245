// Batch speech services against a server that takes the request and then
// stays silent before its head, or stops in the middle of its body: the
// dictation's transcription and the speed test each end at the service's
// limit with its own text, on virtual time, and no connection stays open.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "asr/cloud/aliyun/fun_asr_flash.h"
#include "asr/cloud/session/performance_test.h"
#include "asr/speech_providers.h"
#include "audio/pcm/wav.h"
#include "core/runtime/runtime.h"
#include "log/log.h"
#include "support/http_test_server.h"
#include "support/open_connections.h"
#include "support/speech_section.h"

namespace orvane::asr::cloud {
namespace {

using namespace std::chrono_literals;

// Where the server falls silent: before it sends anything, or after the head and the first piece
// of the body.
enum class Stall { head, body };

test::HttpReply stalled(Stall stall) {
  if (stall == Stall::head) return test::HttpReply{.hold_at = 0};
  // The JSON is split in the middle of a key, so what arrives before the stall can't be parsed as
  // an answer.
  test::HttpReply reply = test::HttpReply::chunked({R"({"cho)", R"(ices":[]})"});
  reply.hold_at = 1;
  return reply;
}

struct StalledService {
  const char* name;
  const char* path;         // where the service's request goes
  const char* head_logged;  // the line logged once the head has arrived
  nlohmann::json (*settings)(const test::HttpTestServer& server);  // the speech section's keys
  // The two limits are kept apart because a service may allow less time for its body than for its
  // head.
  std::chrono::seconds head_limit;
  std::chrono::seconds body_limit;
  const char* head_text;
  const char* body_text;
  const char* speed_text;  // the speed test's failure, "{}" taking the service's text
};

// Each builder points its service at the test server. For this one, MiMo and StepFun the endpoint
// is a base to which the client adds the rest, so /own/v1 is requested as
// /own/v1/chat/completions.
nlohmann::json custom(const test::HttpTestServer& server) {
  return {{"provider", "custom_asr_provider_a"},
          {"custom_providers", nlohmann::json::array({{{"id", "custom_asr_provider_a"},
                                                       {"name", "Own"},
                                                       {"endpoint", server.url("/own/v1")},
                                                       {"api_key", "k"},
                                                       {"model", "whisper"}}})}};
}
nlohmann::json mimo(const test::HttpTestServer& server) {
  return {{"provider", "mimo"}, {"mimo", {{"api_key", "k"}, {"endpoint", server.url("/mimo/v1")}}}};
}
nlohmann::json stepfun(const test::HttpTestServer& server) {
  return {{"provider", "stepfun"}, {"stepfun", {{"api_key", "k"}, {"endpoint", server.url("/v1")}}}};
}
// Here the endpoint already is the full request path, the same as in the table below.
nlohmann::json elevenlabs_upload(const test::HttpTestServer& server) {
  return {{"provider", "elevenlabs"},
          {"elevenlabs", {{"api_key", "k"}, {"endpoint", server.url("/v1/speech-to-text")}, {"model", "scribe_v2"}}}};
}

// ElevenLabs is the odd one out: its body gets 10 seconds instead of 30, with a text about parsing
// the response, and its speed test puts one more prefix before the failure.
const StalledService kServices[] = {
    {"Custom", "/own/v1/chat/completions", "[OpenAiAudioASR] http_response", &custom, 30s, 30s,
     "自定义语音识别服务商 ASR 转写超时", "自定义语音识别服务商 ASR 转写超时", "自定义语音识别服务商 ASR 失败: {}"},
    {"Mimo", "/mimo/v1/chat/completions", "[OpenAiAudioASR] http_response", &mimo, 30s, 30s,
     "小米 MiMo ASR 转写超时", "小米 MiMo ASR 转写超时", "小米 MiMo ASR 失败: {}"},
    {"StepFun", "/v1/audio/asr/sse", "[StepFunASR] http_response", &stepfun, 30s, 30s, "阶跃星辰 ASR 转写超时",
     "阶跃星辰 ASR 转写超时", "阶跃星辰 ASR 失败: {}"},
    {"ElevenLabsUpload", "/v1/speech-to-text", "[ElevenLabsASR] batch_http_response", &elevenlabs_upload, 30s, 10s,
     "ElevenLabs ASR 转写超时", "ElevenLabs ASR 响应解析超时", "测试失败：ElevenLabs 转写失败: {}"},
};

// Runs each test for each pairing of a service and a stall. The accessors choose the limit and
// text that belong to the current stall, so the test bodies need no branches.
class StalledServer : public ::testing::TestWithParam<std::tuple<StalledService, Stall>> {
 protected:
  const StalledService& service() const { return std::get<0>(GetParam()); }
  Stall stall() const { return std::get<1>(GetParam()); }
  std::chrono::seconds limit() const { return stall() == Stall::head ? service().head_limit : service().body_limit; }
  std::string text() const { return stall() == Stall::head ? service().head_text : service().body_text; }

  // Runs the task to its end, moving the virtual clock a second at a time
  // once the request is waiting on the stall; gives its result and how
  // much virtual time the wait took.
  template <class T>
  std::pair<T, std::chrono::nanoseconds> run_stalled(std::function<boost::asio::awaitable<T>()> make_task) {
    // Capturing starts before the task does, so the line about the head can't be missed.
    log::Capture capture;
    auto task = runtime.spawn(std::move(make_task));
    // The virtual clock must stand still until the request has arrived; moved earlier, it could
    // use up the limit while the client is still connecting.
    EXPECT_TRUE(server.wait_for_requests(1));
    // For a stalled body the client must also have read the head. Otherwise the head's limit would
    // run out first, and the result would carry the wrong text.
    if (stall() == Stall::body) {
      auto head_arrived = [&] {
        for (const std::string& line : capture.messages()) {
          if (line.starts_with(service().head_logged)) return true;
        }
        return false;
      };
      // Waits in real time, up to 10,000 steps of 1 ms, because the worker threads do their
      // network work outside the virtual clock.
      for (int i = 0; i < 10000 && !head_arrived(); ++i) std::this_thread::sleep_for(1ms);
      EXPECT_TRUE(head_arrived());
    }
    const auto start = runtime.clock().now_monotonic();
    // Five seconds beyond the limit are enough to tell a late end from none, and they keep a
    // missing limit from looping forever.
    while (!task.is_finished() && runtime.clock().now_monotonic() - start < limit() + 5s) {
      runtime.advance(1s);
      // After each virtual second the workers get up to about 50 ms of real time to react; without
      // the pause the clock would run ahead of them and the measured wait would be too long.
      for (int i = 0; i < 50 && !task.is_finished(); ++i) std::this_thread::sleep_for(1ms);
    }
    const auto waited = runtime.clock().now_monotonic() - start;
    if (!task.is_finished()) {
      // An unfinished task is aborted so that the join below can return.
      task.abort();
      ADD_FAILURE() << "still waiting " << std::chrono::duration_cast<std::chrono::seconds>(waited).count() << " s later";
    }
    auto joined = std::move(task).join();
    if (!joined) return {fail("aborted"), waited};
    return {std::move(*joined), waited};
  }

  // The client closes its end once it gives up; the server's end still waits.
  void expect_no_connection_left() {
    // The socket is closed on another thread, perhaps just after the result is there, so the count
    // is polled for about five seconds before it is judged.
    for (int i = 0; i < 5000 && test::established_connections_to(server.port()) > 0; ++i) std::this_thread::sleep_for(1ms);
    EXPECT_EQ(test::established_connections_to(server.port()), 0u);
  }

  // Declared before the runtime and therefore destroyed after it, so the server outlives the tasks
  // that talk to it.
  test::HttpTestServer server;
  core::runtime::Runtime runtime{{.worker_threads = 2, .virtual_time = true}};
};

TEST_P(StalledServer, TheDictationsTranscriptionEndsAtItsLimitWithItsText) {
  // The route has to exist before the task starts, as the request goes out at once.
  server.on("POST", service().path, stalled(stall()));
  const nlohmann::json speech = service().settings(server);
  const std::string provider = speech["provider"];
  const auto asr = test::speech_section(speech);
  const std::vector<std::int16_t> samples(48000, 100);
  // The lambda borrows the locals above by reference. That holds because run_stalled joins the
  // task before it returns.
  auto [result, waited] = run_stalled<Result<CloudTranscript>>([&] {
    return find_speech_provider(provider)->transcribe(*asr, {.provider_id = provider, .samples = samples});
  });
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), text());
  // No virtual time passes before the measurement starts, so the full limit must show up in it.
  // The upper bound leaves one extra step of the clock for a finish that is noticed late.
  EXPECT_GE(waited, limit());
  EXPECT_LE(waited, limit() + 1s);
  expect_no_connection_left();
}

TEST_P(StalledServer, TheSpeedTestEndsAtItsLimitWithItsText) {
  server.on("POST", service().path, stalled(stall()));
  config::AppConfig config;
  test::patch_speech_section(config, service().settings(server));
  auto [result, waited] = run_stalled<Result<std::string>>([&] { return test_asr_performance(config, {}); });
  ASSERT_FALSE(result);
  // The pattern comes from the table at run time, so fmt::runtime is needed in place of a format
  // string checked at compile time. Its "{}" takes the same text that the dictation reports.
  EXPECT_EQ(result.error(), fmt::format(fmt::runtime(service().speed_text), text()));
  EXPECT_LE(waited, limit() + 1s);
  expect_no_connection_left();
}

// Four services times two stalls give eight runs of each test, with names such as MimoStalledBody.
// The names use letters only, since GoogleTest rejects spaces and most punctuation in them.
INSTANTIATE_TEST_SUITE_P(Services, StalledServer,
                         ::testing::Combine(::testing::ValuesIn(kServices), ::testing::Values(Stall::head, Stall::body)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) == Stall::head ? "SilentBeforeTheHead" : "StalledBody");
                         });

// Aliyun's Flash models post the recording to DashScope's REST service.
TEST(StalledFlashServer, EndsAtTheLimitBeforeTheHeadAndWithinTheBody) {
  // The blank model passed below falls back to the default, which is why both texts name it. They
  // differ in whether the request or the reading of the response ran out of time.
  for (const auto& [reply, expected] : {std::pair{stalled(Stall::head), "阿里云语音识别模型 fun-asr-flash-2026-06-15 请求超时"},
                                        std::pair{stalled(Stall::body), "阿里云语音识别模型 fun-asr-flash-2026-06-15 读取响应超时"}}) {
    test::HttpTestServer server;
    server.on("POST", "/api/v1/services/aigc/multimodal-generation/generation", reply);
    // Each stall gets its own server and clock, so nothing carries over from the first round to
    // the second.
    core::runtime::Runtime runtime{{.worker_threads = 2, .virtual_time = true}};
    const std::string wav = audio::write_wav_i16(std::vector<std::int16_t>(16000, 1), 16000);
    auto task = runtime.spawn([&] { return transcribe_fun_asr_flash({.base = server.url("")}, "k", " ", wav, {}); });
    ASSERT_TRUE(server.wait_for_requests(1));
    // At most 200 virtual seconds, ample for one second of audio; the loop stops as soon as the
    // task is done.
    for (int i = 0; i < 200 && !task.is_finished(); ++i) {
      runtime.advance(1s);
      for (int j = 0; j < 50 && !task.is_finished(); ++j) std::this_thread::sleep_for(1ms);
    }
    auto joined = std::move(task).join();
    ASSERT_TRUE(joined);
    EXPECT_EQ(*joined, fail(expected));
    for (int i = 0; i < 5000 && test::established_connections_to(server.port()) > 0; ++i) std::this_thread::sleep_for(1ms);
    EXPECT_EQ(test::established_connections_to(server.port()), 0u);
  }
}

// The processing watchdog aborts a dictation's transcription; its request goes with it.
TEST(StalledRequest, AnAbortedTranscriptionClosesItsConnection) {
  test::HttpTestServer server;
  server.on("POST", "/own/v1/chat/completions", stalled(Stall::head));
  // This runtime keeps real time, so no limit is hurried along and the abort is what ends the
  // request.
  core::runtime::Runtime runtime{{.worker_threads = 2}};
  const auto asr = test::speech_section(custom(server));
  const std::vector<std::int16_t> samples(48000, 100);
  auto task = runtime.spawn([&] {
    return find_speech_provider("custom_asr_provider_a")
        ->transcribe(*asr, {.provider_id = "custom_asr_provider_a", .samples = samples});
  });
  ASSERT_TRUE(server.wait_for_requests(1));
  // The connection has to be seen open first; otherwise the zero at the end would also hold if
  // none had ever been made.
  for (int i = 0; i < 5000 && test::established_connections_to(server.port()) == 0; ++i) std::this_thread::sleep_for(1ms);
  ASSERT_GT(test::established_connections_to(server.port()), 0u);
  task.abort();
  for (int i = 0; i < 5000 && test::established_connections_to(server.port()) > 0; ++i) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(test::established_connections_to(server.port()), 0u);
}

}  // namespace
}  // namespace orvane::asr::cloud
