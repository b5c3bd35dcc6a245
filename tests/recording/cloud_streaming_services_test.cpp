// Streaming recordings through the Soniox, ElevenLabs and OpenAI realtime
// clients, each pointed at its scripted fake service: the spoken audio
// streams while it is captured and the service's final text comes back; a
// connection the service drops mid-stream fails the session with the audio
// kept for a retry.
#include <gtest/gtest.h>

#include <functional>

#include "core/runtime/runtime.h"
#include "recording/streaming/streaming_session.h"
#include "support/fake_elevenlabs_server.h"
#include "support/fake_openai_realtime_server.h"
#include "support/fake_soniox_server.h"
#include "support/speech_section.h"

namespace orvane::recording {
namespace {

using Samples = std::vector<std::int16_t>;

// One row per service. `provider` serves both as the provider id and as the key of that service's
// settings section. `start_fake` writes the address it listens on into `endpoint` and returns the
// owner of the fake, which the caller must hold for as long as the session may connect.
struct ServiceCase {
  std::string provider;
  std::string final_text;
  std::function<std::shared_ptr<void>(bool drop, std::string& endpoint)> start_fake;
};

// The service's own section holds the key and the fake's address.
void point_at(StreamingAsrConfig& config, const std::string& provider, const std::string& endpoint) {
  // The id goes in twice, because the streaming config names its provider separately from the
  // speech section.
  config.provider_id = provider;
  config.asr = orvane::test::speech_section(
      {{"provider", provider}, {provider, {{"api_key", "sk-test"}, {"endpoint", endpoint}}}});
}

// Hides the three unrelated fake types behind one signature. The shared_ptr<void> is converted
// from a shared_ptr<Fake>, so it still runs the right destructor when the last owner lets go.
template <class Fake, class Options>
std::function<std::shared_ptr<void>(bool, std::string&)> fake_of(std::function<Options(bool drop)> options) {
  return [options](bool drop, std::string& endpoint) {
    auto fake = std::make_shared<Fake>(options(drop));
    endpoint = fake->endpoint();
    return std::shared_ptr<void>(fake);
  };
}

std::vector<ServiceCase> services() {
  return {
      {"soniox", "你好，Soniox",
       fake_of<orvane::test::FakeSonioxServer, orvane::test::FakeSonioxOptions>([](bool drop) {
         orvane::test::FakeSonioxOptions options;
         // Zero frames would not do here: the drop has to come after some audio has been taken, so
         // that the failure falls mid-stream.
         if (drop) options.close_after_audio_frames = 1;
         return options;
       })},
      {"elevenlabs", "你好，ElevenLabs",
       fake_of<orvane::test::FakeElevenLabsServer, orvane::test::FakeElevenLabsOptions>([](bool drop) {
         orvane::test::FakeElevenLabsOptions options;
         if (drop) options.close_after_chunks = 1;
         return options;
       })},
      {"openai_realtime", "你好，OpenAI",
       fake_of<orvane::test::FakeOpenAiRealtimeServer, orvane::test::FakeOpenAiRealtimeOptions>([](bool drop) {
         orvane::test::FakeOpenAiRealtimeOptions options;
         if (drop) options.close_after_chunks = 1;
         return options;
       })},
  };
}

// One recording: `chunks` of 100 ms captured before the session starts, then the stop.
StreamingAsrOutcome record(const ServiceCase& service, bool drop, int chunks) {
  std::string endpoint;
  // Declared before the runtime, so it is destroyed after it: the server outlives any task that
  // still talks to it.
  std::shared_ptr<void> fake = service.start_fake(drop, endpoint);
  core::runtime::Runtime runtime({.worker_threads = 2});
  auto [chunks_tx, chunks_rx] = core::runtime::unbounded_channel<Samples>();
  // Chunk i is 4800 samples that all hold i + 1, which lets a test tell from a value which chunk
  // it came from. 4800 samples per 100 ms means 48 kHz. `chunks_tx` stays in scope past the join,
  // so a vanished sender is not what ends the session.
  for (int i = 0; i < chunks; ++i) (void)chunks_tx.send(Samples(4800, static_cast<std::int16_t>(i + 1)));
  auto [stop_tx, stop_rx] = core::runtime::oneshot<StreamStopSignal>();
  StreamingAsrInput input{{}, chunks_rx, std::move(stop_rx)};
  point_at(input.config, service.provider, endpoint);
  auto session = runtime.spawn(run_streaming_asr_session(std::move(input), {}));
  (void)std::move(stop_tx).send(StreamStopSignal{"hotkey", nullptr});
  auto outcome = std::move(session).join();
  // Two failures are kept apart: a task that did not finish throws and breaks the test, while a
  // session that failed is returned as an outcome for the test to examine.
  if (!outcome) throw std::runtime_error("the session task did not finish: " + outcome.error().message);
  return std::move(*outcome);
}

TEST(CloudStreamingServices, TheServicesFinalTextComesBackForTheStreamedRecording) {
  for (const ServiceCase& service : services()) {
    StreamingAsrOutcome outcome = record(service, false, 10);
    ASSERT_TRUE(outcome) << service.provider << ": " << outcome.error().message;
    EXPECT_EQ(outcome->text, service.final_text) << service.provider;
    // 10 chunks of 4800 samples make 48000, so nothing captured before the session started was
    // lost.
    EXPECT_EQ(outcome->audio.size(), 48000u) << service.provider;
    EXPECT_EQ(outcome->trigger_source, "hotkey");
  }
}

TEST(CloudStreamingServices, AConnectionDroppedMidStreamFailsWithTheAudioKept) {
  for (const ServiceCase& service : services()) {
    StreamingAsrOutcome outcome = record(service, true, 4);
    ASSERT_FALSE(outcome) << service.provider;
    EXPECT_NE(outcome.error().message, "") << service.provider;
    // Four chunks (19200 samples) were queued. The bound is only a minimum, 2 x 4800 = 9600, so
    // the test does not depend on how much more was taken in before the drop was noticed.
    EXPECT_GE(outcome.error().audio.size(), 9600u) << service.provider << ": at least the unit that was sent";
    for (std::size_t i = 0; i < outcome.error().audio.size(); ++i) {
      // Checks order as well as content: sample 4799 must be 1 and sample 4800 must be 2, so a
      // missing, repeated or swapped chunk shows up at its first wrong sample.
      ASSERT_EQ(outcome.error().audio[i], static_cast<std::int16_t>(i / 4800 + 1)) << service.provider << " sample " << i;
    }
  }
}

}  // namespace
}  // namespace orvane::recording
