// The streaming session on the runtime's virtual clock, against a scripted
// stream: when units leave, how the stop flushes, how long the final
// wait lasts, and how each failure after the open ends it.
#include <gtest/gtest.h>

#include <deque>

#include "asr/cloud/stream_rules.h"
#include "asr/speech_providers.h"
#include "audio/capture/hotwords.h"
#include "config/asr/services/member_asr_config.h"
#include "config/asr/speech_section_parts.h"
#include "core/runtime/runtime.h"
#include "core/runtime/time.h"
#include "recording/streaming/streaming_session.h"
#include "support/speech_section.h"

namespace orvane::recording {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using Samples = std::vector<std::int16_t>;
using core::runtime::Runtime;

// What the scripted stream was asked, and what it answers; outlives the stream.
struct StreamScript {
  // Times count from the creation of the stream, not from the start of the runtime; sample counts
  // are those after resampling.
  struct Send {
    std::chrono::nanoseconds at;
    std::size_t samples;
  };
  std::vector<Send> sends;
  // Stays empty when the finish stalls or fails, so a value proves that the flush completed.
  std::optional<std::chrono::nanoseconds> finished_at;
  // Each outcome is handed out no earlier than its time since the start.
  std::deque<std::pair<std::chrono::nanoseconds, asr::AsrOutcome>> outcomes;
  // Counted rather than flagged, so that closing twice would show up as well as not closing.
  int closes = 0;
  // Faults: a send or the finish that never completes, or fails with this text.
  bool send_stalls = false;
  // Checked after the stall and before the send is recorded: a failed send does not appear in
  // sends.
  std::optional<std::string> send_error;
  bool finish_stalls = false;
  std::optional<std::string> finish_error;
};

// Plays the service's side. The script is shared with the test, which can add outcomes while the
// session runs and read the counts after the stream is gone.
class ScriptedStream final : public asr::AsrStream {
 public:
  ScriptedStream(const core::Clock& clock, std::shared_ptr<StreamScript> script) : clock_(clock), script_(std::move(script)) {}

  asio::awaitable<Result<void>> send_audio(std::span<const std::int16_t> samples) override {
    // An hour of virtual time is far beyond the session's own 15 s limit, so it is the session
    // that gives up.
    if (script_->send_stalls) co_await core::runtime::sleep(std::chrono::hours(1));
    if (script_->send_error) co_return fail(*script_->send_error);
    script_->sends.push_back({elapsed(), samples.size()});
    co_return Result<void>{};
  }
  asio::awaitable<Result<void>> finish_audio() override {
    if (script_->finish_stalls) co_await core::runtime::sleep(std::chrono::hours(1));
    if (script_->finish_error) co_return fail(*script_->finish_error);
    script_->finished_at = elapsed();
    co_return Result<void>{};
  }
  asio::awaitable<asr::AsrOutcome> receive_final_text() override {
    // The queue is looked at when the call begins. Outcomes must therefore be added before the
    // session starts to receive; one added during this sleep would not wake it.
    if (script_->outcomes.empty()) co_await core::runtime::sleep(std::chrono::hours(1));  // never answers
    // The outcome is copied and removed only after its time has come, so a call dropped during the
    // sleep leaves it in place for the next one.
    auto [at, outcome] = script_->outcomes.front();
    if (elapsed() < at) co_await core::runtime::sleep(at - elapsed());
    script_->outcomes.pop_front();
    co_return outcome;
  }
  asio::awaitable<Result<void>> close() override {
    ++script_->closes;
    co_return Result<void>{};
  }

 private:
  std::chrono::nanoseconds elapsed() const { return clock_.now_monotonic() - start_; }
  // Must stay declared before start_, whose initializer reads it; members are initialized in
  // declaration order.
  const core::Clock& clock_;
  std::shared_ptr<StreamScript> script_;
  std::chrono::steady_clock::time_point start_ = clock_.now_monotonic();
};

// Takes the script by value so that the coroutine frame owns a share of it. The clock is held by
// reference and has to outlive the stream.
asio::awaitable<Result<std::unique_ptr<asr::AsrStream>>> open_scripted(const core::Clock& clock,
                                                                        std::shared_ptr<StreamScript> script) {
  co_return std::unique_ptr<asr::AsrStream>(std::make_unique<ScriptedStream>(clock, std::move(script)));
}

StreamingAsrConfig config_for(std::string provider) {
  StreamingAsrConfig config;
  // The provider is copied here first because the next line moves it away.
  config.asr = orvane::test::speech_section({{"provider", provider}});
  config.provider_id = std::move(provider);
  return config;
}

// Offers two ways to run a session: capture, start and stop act on the one built by the
// constructor, step by step, while run_stopped builds an independent one with its audio and stop
// already queued. In both, time passes only through advance.
class StreamingSession : public ::testing::Test {
 protected:
  StreamingSession() {
    auto [chunks_tx, chunks_rx] = core::runtime::unbounded_channel<Samples>();
    // The fixture keeps a sender, so the audio channel stays open for the whole test and an empty
    // channel means only that no chunk has come yet.
    chunks_ = chunks_tx;
    auto [stop_tx, stop_rx] = core::runtime::oneshot<StreamStopSignal>();
    stop_.emplace(std::move(stop_tx));
    input_.emplace(StreamingAsrInput{config_for("volcengine"), chunks_rx, std::move(stop_rx)});
  }

  // Chunks of the capture thread's size (100 ms at 48 kHz).
  void capture(int chunks, std::int16_t value = 100) {
    // Two chunks make one unit: 9600 samples, or 200 ms, which leave as 3200 samples at 16 kHz.
    for (int i = 0; i < chunks; ++i) (void)chunks_.send(Samples(4800, value));
  }
  void stop(std::string trigger_source = "hotkey") {
    (void)std::move(*stop_).send(StreamStopSignal{std::move(trigger_source), nullptr});
  }

  // Consumes input_, so it can be called once per test and changes to the input have to come
  // before it. Running until idle makes the connection, but no audio leaves until the clock is
  // advanced.
  void start() {
    StreamingSessionContext context{.snapshot = snapshot_, .connect = [this](const StreamingAsrConfig&) {
                                      return open();
                                    }};
    task_.emplace(runtime_.spawn(run_streaming_asr_session(std::move(*input_), std::move(context))));
    runtime_.run_until_idle();
  }
  asio::awaitable<Result<std::unique_ptr<asr::AsrStream>>> open() {
    auto stream = std::make_unique<ScriptedStream>(runtime_.clock(), stream_);
    // Taken at the same virtual instant at which the stream notes its own start, so both count
    // from one origin.
    start_ = runtime_.clock().now_monotonic();
    co_return std::unique_ptr<asr::AsrStream>(std::move(stream));
  }
  // A session of its own on this runtime: the chunks queued and the stop sent before it starts.
  core::runtime::TaskHandle<StreamingAsrOutcome> run_stopped(std::string provider, std::vector<Samples> chunks,
                                                            std::shared_ptr<StreamScript> script) {
    // Chunks and stop are queued before the task is spawned, so the session finds everything at
    // its first tick and one 10 ms step is enough to reach the flush. No snapshot is passed.
    auto [chunks_tx, chunks_rx] = core::runtime::unbounded_channel<Samples>();
    for (Samples& chunk : chunks) (void)chunks_tx.send(std::move(chunk));
    auto [stop_tx, stop_rx] = core::runtime::oneshot<StreamStopSignal>();
    (void)std::move(stop_tx).send(StreamStopSignal{"hotkey", nullptr});
    StreamingSessionContext context{.connect = [this, script](const StreamingAsrConfig&) {
      return open_scripted(runtime_.clock(), script);
    }};
    StreamingAsrInput input{config_for(std::move(provider)), chunks_rx, std::move(stop_rx)};
    auto task = runtime_.spawn(run_streaming_asr_session(std::move(input), std::move(context)));
    runtime_.run_until_idle();
    return task;
  }
  // Joining consumes the task handle, so a test can call this once, after the clock has brought
  // the session to its end.
  StreamingAsrOutcome result() {
    EXPECT_TRUE(task_->is_finished());
    return std::move(*std::move(*task_).join());
  }
  std::chrono::nanoseconds elapsed() const { return runtime_.clock().now_monotonic() - start_; }
  std::vector<std::chrono::milliseconds> send_times() const {
    std::vector<std::chrono::milliseconds> times;
    for (const auto& send : stream_->sends) times.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(send.at));
    return times;
  }

  // Declared first so that it is destroyed last, after the task handle and the channel ends below
  // it.
  Runtime runtime_{{.worker_threads = 0, .virtual_time = true}};
  core::runtime::Sender<Samples> chunks_;
  std::optional<core::runtime::OneshotSender<StreamStopSignal>> stop_;
  std::optional<StreamingAsrInput> input_;
  std::shared_ptr<config::Locked<Samples>> snapshot_ = std::make_shared<config::Locked<Samples>>();
  std::optional<core::runtime::TaskHandle<StreamingAsrOutcome>> task_;
  std::shared_ptr<StreamScript> stream_ = std::make_shared<StreamScript>();
  std::chrono::steady_clock::time_point start_;
};

TEST_F(StreamingSession, TheBacklogLeavesAtOnceThenUnitsAreFiftyMillisecondsApart) {
  capture(6);  // three 200 ms units queued while the connection was made
  start();
  runtime_.advance(10ms);
  // Six chunks are 28800 samples, or three units. They leave together at the first 10 ms tick,
  // without the spacing that applies afterwards.
  EXPECT_EQ(send_times(), (std::vector<std::chrono::milliseconds>{10ms, 10ms, 10ms}));
  EXPECT_EQ(stream_->sends[0].samples, 3200u);

  capture(2);  // a unit that completes once the channel was found empty
  runtime_.advance(100ms);
  capture(3);  // one unit and half of the next
  runtime_.advance(10ms);
  // The unit captured at 10 ms waits until 60 ms, 50 ms after the last send. The one captured at
  // 110 ms is past that spacing and leaves at the next tick, 120 ms, while the third chunk waits
  // for its other half.
  EXPECT_EQ(send_times(), (std::vector<std::chrono::milliseconds>{10ms, 10ms, 10ms, 60ms, 120ms}));

  // The interim comes first to show that the session reads on past it and takes its text from the
  // final outcome.
  stream_->outcomes.push_back({0ns, asr::AsrInterim{"你", 0}});
  stream_->outcomes.push_back({0ns, asr::AsrFinal{"你好"}});
  stop("hotkey");
  // Two steps are taken because the session was already running when the stop came; the remainder
  // and the finish have both gone out by the end of them.
  runtime_.advance(10ms);
  runtime_.advance(10ms);
  ASSERT_EQ(stream_->sends.size(), 6u);
  EXPECT_EQ(stream_->sends.back().samples, 1600u) << "the half unit goes out as the remainder";
  EXPECT_TRUE(stream_->finished_at);

  StreamingAsrOutcome outcome = result();
  ASSERT_TRUE(outcome) << outcome.error().message;
  EXPECT_EQ(outcome->text, "你好");
  EXPECT_EQ(outcome->trigger_source, "hotkey");
  // Six, two and three chunks at the captured rate: the result keeps the audio as recorded, not
  // the resampled units that were sent.
  EXPECT_EQ(outcome->audio.size(), 11u * 4800);
  EXPECT_EQ(snapshot_->get(), outcome->audio) << "the snapshot holds every chunk as it arrived";
  EXPECT_EQ(stream_->closes, 1);
}

TEST_F(StreamingSession, AStopBeforeAnyAudioStillFlushesAndWaits) {
  // A closed stop channel counts as a stop, so a session whose sender is dropped still finishes
  // its audio and waits for the text. An empty final text is a success, not an error.
  stop_.reset();  // the stop channel closes without a signal
  start();
  stream_->outcomes.push_back({0ns, asr::AsrFinal{""}});
  runtime_.advance(10ms);
  StreamingAsrOutcome outcome = result();
  ASSERT_TRUE(outcome);
  EXPECT_TRUE(stream_->sends.empty());
  EXPECT_TRUE(stream_->finished_at);
  EXPECT_EQ(outcome->trigger_source, "");
  EXPECT_EQ(outcome->text, "");
}

TEST_F(StreamingSession, TheFinalWaitCountsWholeSecondsSoAnInterimLateInItCanStretchItPastThirty) {
  // The wait begins at 10 ms, at the first tick after the stop.
  stream_->outcomes.push_back({10ms + 29500ms, asr::AsrInterim{"还在听", 0}});
  start();
  stop();
  runtime_.advance(10ms);
  ASSERT_TRUE(stream_->finished_at);
  EXPECT_EQ(*stream_->finished_at, 10ms);
  runtime_.advance(30s);
  EXPECT_FALSE(task_->is_finished()) << "29 whole seconds had passed at the interim: one more second is allowed";
  runtime_.advance(500ms);
  StreamingAsrOutcome outcome = result();
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().message, "云端转写超时");
  EXPECT_EQ(stream_->closes, 1);
}

TEST_F(StreamingSession, AServiceThatNeverAnswersFailsAfterThirtySecondsWithTheAudio) {
  capture(3);
  start();
  runtime_.advance(10ms);
  stop();
  // These two steps after the stop bring the clock to 30 ms, where the 30 s wait starts; the
  // checks below stand 1 ms before its end and exactly at it.
  runtime_.advance(10ms);
  runtime_.advance(30s - 1ms);
  EXPECT_FALSE(task_->is_finished());
  runtime_.advance(1ms);
  StreamingAsrOutcome outcome = result();
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().message, "云端转写超时");
  EXPECT_EQ(outcome.error().audio.size(), 3u * 4800);
  EXPECT_EQ(stream_->closes, 1);
}

TEST_F(StreamingSession, ATwoMinuteRecordingKeepsAllOfItsAudioInTheResultAndTheSnapshot) {
  // The capture thread's own channel: 1000 chunks, and it never waits.
  auto [capture_tx, capture_rx] = core::runtime::bounded_channel<Samples>(1000);
  // Replaces the fixture's unbounded channel and must come before start, which moves the input
  // away.
  input_->chunks = capture_rx;
  start();
  std::size_t dropped = 0;
  for (int chunk = 0; chunk < 1200; ++chunk) {  // 120 s in 100 ms chunks
    // try_send does not wait for room, so a full channel would show up in dropped. 1200 chunks
    // pass through 1000 places because the session empties the channel as the clock moves on. The
    // changing sample values let the comparison of result and snapshot notice chunks out of order.
    if (!capture_tx.try_send(Samples(4800, static_cast<std::int16_t>(chunk % 100)))) ++dropped;
    runtime_.advance(100ms);
  }
  EXPECT_EQ(dropped, 0u);
  EXPECT_EQ(snapshot_->get().size(), 1200u * 4800) << "the stop path finds the whole recording so far";
  stream_->outcomes.push_back({0ns, asr::AsrFinal{"两分钟"}});
  stop();
  runtime_.advance(10ms);
  runtime_.advance(10ms);
  StreamingAsrOutcome outcome = result();
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->audio.size(), 1200u * 4800);
  EXPECT_EQ(outcome->audio, snapshot_->get());
  // 1200 chunks pair up into 600 units exactly, so the flush has no remainder to send.
  EXPECT_EQ(stream_->sends.size(), 600u);
}

// The audio column shows how far the session had read. A failed send happens on the first unit,
// with 9600 samples received and the second chunk still queued; the later failures come after the
// flush, with all 14400.
TEST_F(StreamingSession, EachFailureAfterTheOpenClosesTheStreamAndKeepsTheAudio) {
  const struct {
    std::string name;
    std::function<void(StreamScript&)> fault;
    std::chrono::seconds fails_after;  // since the first tick
    std::string message;
    std::size_t audio;  // received when it failed: a failed send leaves the second chunk unread
  } cases[] = {
      {"send never completes", [](StreamScript& s) { s.send_stalls = true; }, 15s, "发送音频超时，请检查网络连接", 9600},
      {"send fails", [](StreamScript& s) { s.send_error = "reset"; }, 0s, "发送音频失败: reset", 9600},
      {"finish never completes", [](StreamScript& s) { s.finish_stalls = true; }, 15s, "音频刷新超时，请检查网络连接",
       14400},
      {"finish fails", [](StreamScript& s) { s.finish_error = "gone"; }, 0s, "音频刷新失败: gone", 14400},
      {"service error", [](StreamScript& s) { s.outcomes.push_back({0ns, asr::AsrServiceFailure{" 额度不足 "}}); }, 0s,
       "云端转写错误: 额度不足", 14400},
      {"read failure", [](StreamScript& s) { s.outcomes.push_back({0ns, asr::AsrError{" socket closed\n"}}); }, 0s,
       "云端转写失败: socket closed", 14400},
  };
  for (const auto& c : cases) {
    auto script = std::make_shared<StreamScript>();
    c.fault(*script);
    // One unit and a half: the remainder goes out in the flush.
    auto session = run_stopped("volcengine", {Samples(9600, 5), Samples(4800, 5)}, script);
    runtime_.advance(10ms);
    // A stall ends 15 s after the first tick, so it is checked 1 ms before and exactly then. The
    // failures marked 0s are already over after that tick.
    if (c.fails_after > 0s) {
      runtime_.advance(c.fails_after - 1ms);
      EXPECT_FALSE(session.is_finished()) << c.name;
      runtime_.advance(1ms);
    }
    ASSERT_TRUE(session.is_finished()) << c.name;
    StreamingAsrOutcome outcome = *std::move(session).join();
    ASSERT_FALSE(outcome) << c.name;
    EXPECT_EQ(outcome.error().message, c.message) << c.name;
    EXPECT_EQ(outcome.error().audio.size(), c.audio) << c.name;
    EXPECT_EQ(script->closes, 1) << c.name;
  }
}

// The text is dropped when three things meet: this provider, at least 48000 samples, and no sample
// further from zero than 9. Each later row breaks one of them, with a peak of 10, one sample too
// few, or another provider, and keeps its text.
TEST_F(StreamingSession, NearSilentAliyunAudioOfASecondOrMoreDropsTheFinalText) {
  const struct {
    std::string provider;
    std::size_t samples;
    std::int16_t peak;
    std::string text;
  } cases[] = {
      {"aliyun_qwen", 48000, -9, ""},
      {"aliyun_qwen", 48000, 10, "嗯"},
      {"aliyun_qwen", 47999, 9, "嗯"},
      {"volcengine", 48000, 9, "嗯"},
  };
  for (const auto& c : cases) {
    Samples quiet(c.samples, 1);
    // A single sample in a field of ones sets the peak, so the loudest sample decides and not the
    // average; the first row's -9 shows that the sign does not matter.
    quiet[c.samples / 2] = c.peak;
    auto script = std::make_shared<StreamScript>();
    script->outcomes.push_back({0ns, asr::AsrFinal{"嗯"}});
    auto session = run_stopped(c.provider, {std::move(quiet)}, script);
    runtime_.advance(10ms);
    ASSERT_TRUE(session.is_finished()) << c.provider;
    StreamingAsrOutcome outcome = *std::move(session).join();
    ASSERT_TRUE(outcome) << outcome.error().message;
    EXPECT_EQ(outcome->text, c.text) << c.provider << ": " << c.samples << " samples, peak " << c.peak;
  }
}

TEST(StreamingSessionOpen, ARefusedProviderFailsWithTheQueuedAudio) {
  Runtime runtime({.worker_threads = 0, .virtual_time = true});
  auto [chunks_tx, chunks_rx] = core::runtime::unbounded_channel<Samples>();
  (void)chunks_tx.send(Samples(4800, 1));
  (void)chunks_tx.send(Samples(4800, 2));
  auto [stop_tx, stop_rx] = core::runtime::oneshot<StreamStopSignal>();
  // The three runs share one queue and the first drains it, which is why the audio is checked for
  // "stepfun" alone. The clock is not advanced: a refusal needs no tick.
  for (std::string provider : {"stepfun", "local", "kestova_member"}) {
    StreamingAsrInput input{config_for(provider), chunks_rx, std::move(stop_rx)};
    auto task = runtime.spawn(run_streaming_asr_session(std::move(input), StreamingSessionContext{}));
    runtime.run_until_idle();
    StreamingAsrOutcome outcome = *std::move(task).join();
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().message, "Unsupported cloud ASR provider: " + provider);
    if (provider == "stepfun") {
      EXPECT_EQ(outcome.error().audio.size(), 9600u);
    }
  }
}

// Each service is opened with what its speech table entry keeps: its own
// settings and no other service's key, the dictionary in its form, and the
// login with the account's correction only for the account's service.
TEST(StreamingSessionOpen, EachServiceIsOpenedWithWhatItsEntryKeeps) {
  // Holds settings for two services at once, so that each opening can be checked for what it
  // leaves out as well as for what it keeps.
  nlohmann::json speech = {{"soniox", {{"api_key", "sk-soniox"}}}, {"aliyun", {{"model", "fun-asr-realtime"}}}};
  const std::vector<std::string> terms{"Orvane"};
  CorrectionContext context;
  context.organize_level = "strong";
  context.dictionary = "Orvane";
  context.skills = "s";
  int corrections_asked = 0;
  // Counts its calls, because the correction should be fetched only for the account's own service;
  // the count is still 1 after the second opening.
  const auto correction = [&] {
    ++corrections_asked;
    return std::optional(context);
  };

  speech["provider"] = "orvane_member";
  asr::StreamOpening opening =
      asr::stream_opening(*orvane::test::speech_section(speech), "zh", terms, "login-1", correction, "hotkey");
  EXPECT_EQ(opening.provider_id, "orvane_member");
  EXPECT_EQ(opening.auth_token, "login-1");
  EXPECT_EQ(config::orvane_member_settings(*opening.asr).model, "orvane-asr");
  // The dictionary travels in one of two forms: this service gets the JSON hotword list and an
  // empty term list, while soniox below gets the plain terms and no JSON.
  EXPECT_EQ(opening.hotwords_json, audio::build_hotword_list(terms));
  EXPECT_TRUE(opening.dictionary_terms.empty());
  EXPECT_EQ(opening.member_correction, context);
  EXPECT_EQ(config::soniox_settings(*opening.asr).api_key, std::nullopt);
  EXPECT_EQ(opening.trigger_source, "hotkey");

  speech["provider"] = "soniox";
  // The login and the correction are passed in again, so their absence from this opening is the
  // entry's choice and not a missing argument.
  opening = asr::stream_opening(*orvane::test::speech_section(speech), "zh", terms, "login-1", correction, "hotkey");
  EXPECT_EQ(config::soniox_settings(*opening.asr).api_key, "sk-soniox");
  EXPECT_EQ(opening.dictionary_terms, terms);
  EXPECT_EQ(opening.hotwords_json, std::nullopt);
  EXPECT_EQ(opening.auth_token, std::nullopt);
  EXPECT_EQ(opening.member_correction, std::nullopt);
  EXPECT_EQ(corrections_asked, 1);
  EXPECT_EQ(opening.language, "zh");
}

TEST(StreamingSessionOpen, TheReaderBetweenSendsIsTheEntrysChoice) {
  using asr::cloud::KeepaliveKind;
  struct Case {
    const char* provider;
    const char* aliyun_model;
    std::optional<KeepaliveKind> keepalive;
  };
  // The provider name is matched with its case, so "Soniox" gets no reader. The aliyun model
  // counts for "aliyun_qwen" alone: it is trimmed and may carry a suffix after a hyphen, but
  // "fun-asr-realtimex" is a different model.
  const Case cases[] = {
      {"soniox", "qwen3-asr-flash", KeepaliveKind::Soniox},
      {"elevenlabs", "qwen3-asr-flash", KeepaliveKind::ElevenLabs},
      {"openai_realtime", "qwen3-asr-flash", KeepaliveKind::OpenAiRealtime},
      {"orvane_member", "qwen3-asr-flash", KeepaliveKind::OrvaneMember},
      {"aliyun_qwen", "qwen3-asr-flash", std::nullopt},
      {"aliyun_qwen", " fun-asr-realtime-2025-09-15 ", KeepaliveKind::AliyunFunAsr},
      {"aliyun_qwen", "fun-asr-realtimex", std::nullopt},
      {"Soniox", "qwen3-asr-flash", std::nullopt},
      {"volcengine", "fun-asr-realtime", std::nullopt},
      {"custom_asr_provider_x", "fun-asr-realtime", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto asr = orvane::test::speech_section({{"provider", c.provider}, {"aliyun", {{"model", c.aliyun_model}}}});
    EXPECT_EQ(asr::stream_keepalive(asr::stream_opening(*asr, {}, {}, {}, [] { return std::nullopt; }, "")),
              c.keepalive)
        << c.provider << " " << c.aliyun_model;
  }
}

}  // namespace
}  // namespace orvane::recording
