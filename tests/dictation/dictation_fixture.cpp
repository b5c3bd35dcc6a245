/*
 * Runs a test's coroutine to its end on virtual time and supplies scripted speech streams and a
 * staged recording. A stream made by open_local adds up the samples sent to it and, after the
 * scripted delay, answers from that total. It reports chunk sizes and its own end to the
 * FakeRecognizers that opened it, so that object must outlive its streams.
 */
#include "dictation_fixture.h"

#include <chrono>
#include <thread>

#include "audio/pcm/wav.h"
#include "captured_log.h"

namespace orvane::dictation::test {

namespace {

class ScriptedStream final : public asr::AsrStream {
 public:
  ScriptedStream(FakeRecognizers& owner, StreamScript script) : owner_(owner), script_(std::move(script)) {}
  // Pairs with the increment in open_local, so open_now falls when a stream is destroyed, not when
  // close() is called.
  ~ScriptedStream() override { --owner_.open_now; }

  boost::asio::awaitable<Result<void>> send_audio(std::span<const std::int16_t> samples) override {
    samples_ += samples.size();
    owner_.chunk_sizes.push_back(samples.size());
    co_return Result<void>{};
  }
  boost::asio::awaitable<Result<void>> finish_audio() override { co_return Result<void>{}; }
  boost::asio::awaitable<asr::AsrOutcome> receive_final_text() override {
    co_await core::runtime::sleep(script_.delay);
    co_return script_.answer(samples_);
  }
  boost::asio::awaitable<Result<void>> close() override { co_return Result<void>{}; }

 private:
  FakeRecognizers& owner_;
  StreamScript script_;
  std::size_t samples_ = 0;
};

}  // namespace

boost::asio::awaitable<Result<std::unique_ptr<asr::AsrStream>>> FakeRecognizers::open_local(
    asr::local::LocalAsrRequest) {
  // A scripted failure returns before the counters move, so opened leaves failed attempts out.
  if (open_failure) co_return fail(*open_failure);
  ++opened;
  const int now = ++open_now;
  int seen = max_open.load();
  // A failed exchange reloads seen, so a higher peak stored meanwhile is kept. With now 3 and a
  // stored 2, 3 is written; with 3 already stored, nothing is.
  while (now > seen && !max_open.compare_exchange_weak(seen, now)) {
  }
  co_return std::unique_ptr<asr::AsrStream>(std::make_unique<ScriptedStream>(*this, script));
}

DictationTest::DictationTest() { orvane::test::CapturedLog::instance(); }

void DictationTest::run(boost::asio::awaitable<void> task) {
  auto handle = runtime.spawn(std::move(task));
  // The bound is 100000 steps of 50 ms, or 5000 virtual seconds; a task still waiting then fails
  // the assertion below instead of looping forever.
  for (int step = 0; step < 100000; ++step) {
    runtime.run_until_idle();
    if (handle.is_finished()) break;
    // A peer on this machine answers in real time, which a loaded machine
    // stretches: past the first virtual minute each step gives it a moment.
    if (step >= 1200) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    runtime.advance(std::chrono::milliseconds(50));
  }
  runtime.run_until_idle();  // the tasks it left behind
  ASSERT_TRUE(handle.is_finished());
}

void DictationTest::set_config(const std::function<void(config::AppConfig&)>& change) {
  state->config->with([&](config::AppConfig& config) { change(config); });
}

std::string DictationTest::stage_protected_record() {
  history::VoiceInputStaging staging;
  staging.wav = audio::write_wav_i16(std::vector<std::int16_t>(48000, 100), 48000);
  auto record = history::stage_voice_input_audio(std::move(staging));
  EXPECT_TRUE(record.has_value()) << record.error();
  recording_state->set_pending_voice_input_record_id(record->id);
  return record->id;
}

std::vector<history::TranscriptionRecord> DictationTest::records() const {
  // A store that cannot be parsed gives an empty list, the same result as a store without records.
  auto store = history::parse_transcription_store(history::transcriptions_path(dir.path() / core::kConfigDirName));
  return store ? store->records : std::vector<history::TranscriptionRecord>{};
}

}  // namespace orvane::dictation::test
