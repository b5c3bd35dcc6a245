// The ends of a dictation that reach the capture thread from a task: the
// silent-microphone rebind, a failed streaming recognition's restore and the
// release of a Bluetooth microphone. None may wait for the capture thread on
// a runtime worker (the thread rules end this test program if one does).
#include <gtest/gtest.h>

#include <memory>

#include "audio/capture/audio_thread.h"
#include "audio/host/fake_audio_host.h"
#include "dictation/pipeline/streaming_task.h"
#include "dictation/result/result_handler.h"
#include "dictation_fixture.h"
#include "log/log.h"

namespace orvane::dictation::test {
namespace {

class CaptureReleaseTest : public DictationTest {
 protected:
  // A live capture thread on a microphone of `kind`, in the state's slot.
  void bind_microphone(audio::InterfaceKind kind) {
    host->add_input(audio::FakeInput{audio::fake_endpoint("mic", "Microphone", kind), {1, 48000, audio::SampleFormat::I16}});
    host->set_default_input("mic");
    capture.watchdog.sleep = [](std::chrono::milliseconds) {};
    auto thread = audio::spawn_audio_thread(capture, std::nullopt);
    ASSERT_TRUE(thread) << thread.error();
    ASSERT_TRUE((*thread)->start_streaming());  // a round trip: the device is open and capturing
    audio_thread->put(std::shared_ptr<audio::AudioThread>(std::move(*thread)));
    EXPECT_EQ(recording_state->try_begin_recording(), std::nullopt);
  }
  bool thread_bound() const { return audio_thread->with([](const auto& slot) { return slot && *slot; }); }
  bool logged(std::string_view text) const {
    for (const auto& line : logs.messages())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
  void stream_failure(std::string message, std::vector<std::int16_t> audio) {
    auto outcome = std::make_shared<StreamingSessionOutcome>(
        std::unexpected(StreamingSessionError{std::move(message), std::move(audio)}));
    run(run_streaming_asr_task(services, "soniox", [outcome]() -> boost::asio::awaitable<StreamingSessionOutcome> {
      co_return *outcome;
    }));
  }

  log::Capture logs;
  std::shared_ptr<audio::FakeAudioHost> host = std::make_shared<audio::FakeAudioHost>();
  audio::CaptureContext capture{host, std::make_shared<audio::DeviceCache>(), nullptr, &core::system_clock(), {}};
};

TEST_F(CaptureReleaseTest, AFailedStreamingRecognitionStopsCaptureAndReleasesABluetoothMicrophone) {
  struct Case {
    const char* name;
    std::string message;
    std::vector<std::int16_t> audio;
    const char* label;
  };
  const Case cases[] = {
      {"silent microphone", "connection closed", std::vector<std::int16_t>(48000, 0),
       "[Streaming ASR Silent Capture Error] Streaming resources cleaned up"},
      {"service failure", "connection closed", std::vector<std::int16_t>(4800, 300),
       "[Streaming ASR Error] Streaming resources cleaned up"},
      {"expired login", "AUTH_EXPIRED: sign in", {}, "[Streaming ASR Auth Expired] Streaming resources cleaned up"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (auto kind : {audio::InterfaceKind::BuiltIn, audio::InterfaceKind::Bluetooth}) {
      host = std::make_shared<audio::FakeAudioHost>();
      capture.host = host;
      bind_microphone(kind);
      stream_failure(c.message, c.audio);
      EXPECT_TRUE(logged(c.label));
      EXPECT_FALSE(recording_state->recording());
      const bool bluetooth = kind == audio::InterfaceKind::Bluetooth;
      EXPECT_EQ(thread_bound(), !bluetooth) << "a Bluetooth microphone is let go, any other kept";
      audio_thread->clear();
    }
  }
}

TEST_F(CaptureReleaseTest, ASilentRecordingAsksTheCaptureThreadToRebindWithoutWaiting) {
  bind_microphone(audio::InterfaceKind::BuiltIn);
  recording_state->release_recording();
  const std::vector<std::int16_t> silence(2 * 48000, 0);
  AsrResult result;
  result.outcome = asr::AsrFinal{""};
  result.samples = silence;
  result.trigger_source = "keyboard_toggle";
  run(handle_asr_result(services, std::move(result)));
  EXPECT_TRUE(journal.has("notification microphone-error system"));
  // The rebind is the thread's next command; a round trip shows it was served.
  auto thread = *audio_thread->get();
  ASSERT_TRUE(thread->start_recording());
  EXPECT_TRUE(logged("all_zero_session"));
}

}  // namespace
}  // namespace orvane::dictation::test
