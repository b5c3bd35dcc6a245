// Capture, device choice and output mute against a real PulseAudio server that the suite starts
// itself: a null sink "spk" and a virtual microphone "mic" that hears what is played into "spk".
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "audio/devices/auto_select.h"
#include "audio/host/pulse_audio_host.h"
#include "audio/pcm/wav.h"
#include "audio/system_mute.h"
#include "capture_fixture.h"
#include "support/temp_dir.h"

extern char** environ;

namespace orvane::audio {
namespace {

constexpr std::string_view kMicName = "Virtual Source mic on Monitor of Null Output";

std::string run(const std::string& command) {
  std::string output;
  if (FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
    std::array<char, 256> chunk{};
    while (std::fgets(chunk.data(), chunk.size(), pipe)) output += chunk.data();
    pclose(pipe);
  }
  return output;
}

class PulseServer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new orvane::test::TempDir();
    const std::string runtime = dir_->path().string();
    const std::string socket = runtime + "/native";
    std::vector<std::string> args{"env",
                                  "HOME=" + runtime,
                                  "XDG_RUNTIME_DIR=" + runtime,
                                  "pulseaudio",
                                  "--daemonize=no",
                                  "--exit-idle-time=-1",
                                  "--system=false",
                                  "-n",
                                  "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket,
                                  "--load=module-null-sink sink_name=spk",
                                  "--load=module-virtual-source source_name=mic master=spk.monitor"};
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    ASSERT_EQ(posix_spawnp(&server_pid_, "env", nullptr, nullptr, argv.data(), environ), 0);
    setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);
    // Waiting for an outside process to come up, not for a timer of our own.
    for (int i = 0; i < 100 && run("pactl info").find("Default Source: mic") == std::string::npos; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_NE(run("pactl info").find("Default Source: mic"), std::string::npos) << "the test server did not start";
  }

  static void TearDownTestSuite() {
    if (server_pid_ > 0) {
      kill(server_pid_, SIGTERM);
      waitpid(server_pid_, nullptr, 0);
    }
    unsetenv("PULSE_SERVER");
    delete dir_;
  }

  static std::filesystem::path speech_file() {
    const auto path = dir_->path() / "speech.wav";
    if (!std::filesystem::exists(path)) {
      run("espeak-ng -w '" + path.string() + "' 'Hello from Orvane. This sentence is captured from a virtual microphone.'");
    }
    return path;
  }

  std::shared_ptr<AudioHost> host = make_pulse_audio_host();

  static inline orvane::test::TempDir* dir_ = nullptr;
  static inline pid_t server_pid_ = 0;
};

TEST_F(PulseServer, SpeechPlayedIntoTheVirtualMicrophoneIsCapturedAt48k) {
  const auto speech_bytes = [&] {
    std::ifstream in(speech_file(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  const auto speech = read_wav_i16(speech_bytes);
  ASSERT_TRUE(speech) << speech.error();
  const double speech_seconds = double(speech->samples.size()) / speech->wav_format.sample_rate;
  ASSERT_GT(speech_seconds, 1.0);

  auto config = host->default_input_config(*host->default_input());
  ASSERT_TRUE(config);
  EXPECT_EQ(config->sample_rate, 44100u) << "the capture path resamples this source";

  auto app = std::make_shared<test::FakeAudioApp>();
  CaptureContext context{host, std::make_shared<DeviceCache>(), app, &core::system_clock(), {}};
  auto thread = spawn_audio_thread(context, std::string(kMicName));
  ASSERT_TRUE(thread) << thread.error();
  ASSERT_TRUE((*thread)->start_recording());
  auto receiver = (*thread)->audio_receiver();
  run("paplay -d spk '" + speech_file().string() + "'");  // returns when playback is done
  ASSERT_TRUE((*thread)->stop_recording());
  auto recording = receiver->recv_timeout(std::chrono::seconds(5));
  ASSERT_TRUE(recording);

  EXPECT_GE(double(recording->size()), speech_seconds * 48000 * 0.9) << "48,000 samples per second of speech";
  EXPECT_LE(double(recording->size()), (speech_seconds + 3.0) * 48000);
  const auto loud = std::count_if(recording->begin(), recording->end(), [](std::int16_t s) { return std::abs(s) > 1000; });
  EXPECT_GT(double(loud), 0.05 * 48000 * speech_seconds) << "the speech is heard above silence";
  EXPECT_TRUE(app->events_named("microphone-low-volume").empty());
}

TEST_F(PulseServer, ASecondVirtualSourceMovesTheAutomaticChoiceWhileItExists) {
  DeviceCache cache;
  const auto first = auto_select_input_device(*host, cache);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->name, kMicName) << "the default wins among equal virtual sources";

  const std::string module = run("pactl load-module module-virtual-source source_name=mic2 master=spk.monitor");
  const auto plugged = auto_select_input_device(*host, cache);
  run("pactl unload-module " + module);
  ASSERT_TRUE(plugged);
  EXPECT_EQ(plugged->name, "Virtual Source mic2 on Monitor of Null Output") << "a new device wins the tie";
  EXPECT_NE(plugged->topology_hash, first->topology_hash);

  const auto unplugged = auto_select_input_device(*host, cache);
  ASSERT_TRUE(unplugged);
  EXPECT_EQ(unplugged->name, kMicName);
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
  run("paplay -d spk '" + speech_file().string() + "'");
  run("pactl unload-module " + module);
  ASSERT_TRUE(test::eventually([&] { return !app->events_named("audio-device-disconnected").empty(); }));
  EXPECT_EQ(app->stop_requests.load(), 1);
  EXPECT_TRUE((*thread)->needs_rebind());
  ASSERT_TRUE((*thread)->stop_recording());
  auto recording = receiver->recv_timeout(std::chrono::seconds(5));
  ASSERT_TRUE(recording);
  EXPECT_GT(recording->size(), 48000u) << "what was recorded before the loss is handed over";
}

TEST_F(PulseServer, OutputMuteAndRestoreShowInPactl) {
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
