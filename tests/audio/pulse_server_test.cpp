// Capture, device choice and output mute against a real PulseAudio server that the suite starts
// itself: a null sink "spk" and a virtual microphone "mic" that hears what is played into "spk".
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "audio/devices/auto_select.h"
#include "audio/host/pulse_audio_host.h"
#include "audio/pcm/wav.h"
#include "audio/system_mute.h"
#include "capture_fixture.h"
#include "support/pulse_server.h"

namespace orvane::audio {
namespace {

// Drives capture, automatic device choice and output mute through the real host, then compares the
// results with what the server was told to do. The tests share one server, created before the
// first of them and destroyed after the last, while gtest builds a new fixture with its own host
// for each test. Sound goes in through the server's play call and comes back through a capture
// thread's receiver. The pactl commands change modules and mute state from outside the library, so
// a test must undo them to leave the next one the same devices.
constexpr std::string_view kMicName = orvane::test::kVirtualMicName;

std::string run(const std::string& command) { return orvane::test::run_command(command); }

class PulseServer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The pointer is set before the readiness check, so TearDownTestSuite still deletes a server
    // that did not come up.
    server_ = new orvane::test::PulseServer();
    ASSERT_TRUE(server_->ready()) << "the test server did not start";
  }

  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  static std::filesystem::path speech_file() {
    return server_->speech_file("Hello from Orvane. This sentence is captured from a virtual microphone.");
  }

  std::shared_ptr<AudioHost> host = make_pulse_audio_host();

  // Static because gtest makes a new fixture object per test. It is null outside the suite's
  // lifetime, so the fixture's helpers must not run before SetUpTestSuite.
  static inline orvane::test::PulseServer* server_ = nullptr;
};

TEST_F(PulseServer, SpeechPlayedIntoTheVirtualMicrophoneIsCapturedAt48k) {
  const auto speech_bytes = [&] {
    std::ifstream in(speech_file(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  const auto speech = read_wav_i16(speech_bytes);
  ASSERT_TRUE(speech) << speech.error();
  // Dividing the sample count by the rate gives seconds only for a mono file; with two channels
  // the result would be twice the duration.
  const double speech_seconds = double(speech->samples.size()) / speech->wav_format.sample_rate;
  ASSERT_GT(speech_seconds, 1.0);

  // This is a premise of the test: if the source already ran at 48,000 Hz, the recording would no
  // longer pass through the resampler.
  auto config = host->default_input_config(*host->default_input());
  ASSERT_TRUE(config);
  EXPECT_EQ(config->sample_rate, 44100u) << "the capture path resamples this source";

  auto app = std::make_shared<test::FakeAudioApp>();
  CaptureContext context{host, std::make_shared<DeviceCache>(), app, &core::system_clock(), {}};
  auto thread = spawn_audio_thread(context, std::string(kMicName));
  ASSERT_TRUE(thread) << thread.error();
  // The clock is read before the start and again after the stop, so the measured span is never
  // shorter than the time the microphone was open and can serve as an upper bound.
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE((*thread)->start_recording());
  auto receiver = (*thread)->audio_receiver();
  ASSERT_TRUE(server_->play(speech_file()));  // returns when playback is done
  ASSERT_TRUE((*thread)->stop_recording());
  const double recorded_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  auto recording = receiver->recv_timeout(std::chrono::seconds(5));
  ASSERT_TRUE(recording);

  // Ten percent may be missing at the edges: 4 seconds of speech must give at least 172,800
  // samples.
  EXPECT_GE(double(recording->size()), speech_seconds * 48000 * 0.9) << "48,000 samples per second of speech";
  // No more than the time the microphone was open (the player may start late on a busy machine).
  EXPECT_LE(double(recording->size()), (recorded_seconds + 0.1) * 48000);
  // An amplitude of 1000 is about 3% of full scale. More than 2,400 such samples are needed per
  // second of speech, which a silent recording of the right length would not reach.
  const auto loud = std::count_if(recording->begin(), recording->end(), [](std::int16_t s) { return std::abs(s) > 1000; });
  EXPECT_GT(double(loud), 0.05 * 48000 * speech_seconds) << "the speech is heard above silence";
  EXPECT_TRUE(app->events_named("microphone-low-volume").empty());
}

TEST_F(PulseServer, ASecondVirtualSourceMovesTheAutomaticChoiceWhileItExists) {
  DeviceCache cache;
  // One cache serves all three choices, so an answer remembered from an earlier device set would
  // show up as a wrong name below.
  const auto first = auto_select_input_device(*host, cache);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->name, kMicName) << "the default wins among equal virtual sources";

  const std::string module = run("pactl load-module module-virtual-source source_name=mic2 master=spk.monitor");
  const auto plugged = auto_select_input_device(*host, cache);
  // Unloading comes before the assertion on the result, because a failed ASSERT leaves the test at
  // once and would keep mic2 on the shared server.
  run("pactl unload-module " + module);
  ASSERT_TRUE(plugged);
  EXPECT_EQ(plugged->name, "Virtual Source mic2 on Monitor of Null Output") << "a new device wins the tie";
  EXPECT_NE(plugged->topology_hash, first->topology_hash);

  const auto unplugged = auto_select_input_device(*host, cache);
  ASSERT_TRUE(unplugged);
  EXPECT_EQ(unplugged->name, kMicName);
  // The hash returns to its first value, so it depends on which devices exist and not on how often
  // they changed.
  EXPECT_EQ(unplugged->topology_hash, first->topology_hash);
  EXPECT_EQ(input_topology_hash(*host), first->topology_hash);
}

TEST_F(PulseServer, AVanishingSourceEndsTheRecordingAndKeepsItsAudio) {
  const std::string module = run("pactl load-module module-virtual-source source_name=mic3 master=spk.monitor");
  auto app = std::make_shared<test::FakeAudioApp>();
  CaptureContext context{host, std::make_shared<DeviceCache>(), app, &core::system_clock(), {}};
  auto thread = spawn_audio_thread(context, std::string("Virtual Source mic3 on Monitor of Null Output"));
  ASSERT_TRUE(thread) << thread.error();
  ASSERT_TRUE((*thread)->start_recording());
  auto receiver = (*thread)->audio_receiver();
  ASSERT_TRUE(server_->play(speech_file()));
  // The source goes away only after playback has returned, so the whole sentence was played while
  // it existed.
  run("pactl unload-module " + module);
  ASSERT_TRUE(test::eventually([&] { return !app->events_named("audio-device-disconnected").empty(); }));
  EXPECT_EQ(app->stop_requests.load(), 1);
  EXPECT_TRUE((*thread)->needs_rebind());
  // Stopping must still succeed although the source is already gone.
  ASSERT_TRUE((*thread)->stop_recording());
  auto recording = receiver->recv_timeout(std::chrono::seconds(5));
  ASSERT_TRUE(recording);
  EXPECT_GT(recording->size(), 48000u) << "what was recorded before the loss is handed over";
}

TEST_F(PulseServer, OutputMuteAndRestoreShowInPactl) {
  // The same object serves both rounds, so the second must save a new state: the value false left
  // from the first would unmute a sink that was muted before.
  SystemMute mute(host);
  for (const bool muted_before : {false, true}) {
    run(std::string("pactl set-sink-mute spk ") + (muted_before ? "1" : "0"));
    ASSERT_TRUE(mute.apply_system_mute());
    EXPECT_EQ(run("pactl get-sink-mute spk"), "Mute: yes\n");
    ASSERT_TRUE(mute.restore_system_mute());
    EXPECT_EQ(run("pactl get-sink-mute spk"), muted_before ? "Mute: yes\n" : "Mute: no\n");
  }
}

}  // namespace
}  // namespace orvane::audio
