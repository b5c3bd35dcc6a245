// 播放录音 as the user hears it: the home page plays a recording of three
// tones (3 s, 1 s, 1 s) in the application's own WebKitGTK window into the
// private PulseAudio server, whose output is recorded from its monitor. The
// last tone must be heard whole, and once the recording has ended the web
// process holds no stream of the sound server any more.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "audio/pcm/wav.h"
#include "e2e/webkit_desktop.h"
#include "support/files.h"
#include "support/pulse_server.h"
#include "support/running_child.h"

namespace orvane {
namespace recording_playback_test {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr std::uint32_t kRate = 48000;
constexpr int kFrame = kRate / 100;  // 10 ms
constexpr double kTones[] = {440.0, 660.0, 880.0};
constexpr double kToneSeconds[] = {3.0, 1.0, 1.0};

std::vector<std::int16_t> tones() {
  std::vector<std::int16_t> samples;
  for (std::size_t tone = 0; tone < std::size(kTones); ++tone) {
    const auto count = static_cast<std::size_t>(kToneSeconds[tone] * kRate);
    for (std::size_t i = 0; i < count; ++i) {
      const double phase = 2 * std::numbers::pi * kTones[tone] * static_cast<double>(i) / kRate;
      samples.push_back(static_cast<std::int16_t>(9000 * std::sin(phase)));
    }
  }
  return samples;
}

// The power of `frequency` in one frame (Goertzel).
double power(const std::int16_t* frame, double frequency) {
  const double coefficient = 2 * std::cos(2 * std::numbers::pi * frequency / kRate);
  double previous = 0, before = 0;
  for (int i = 0; i < kFrame; ++i) {
    const double now = frame[i] + coefficient * previous - before;
    before = previous;
    previous = now;
  }
  return previous * previous + before * before - coefficient * previous * before;
}

// How long each tone was heard in `samples` (mono, kRate), in seconds.
std::vector<double> heard_seconds(const std::vector<std::int16_t>& samples) {
  std::vector<double> heard(std::size(kTones), 0.0);
  // Far above the null sink's silence, far below a tone's power.
  const double floor = 1e12;
  for (std::size_t at = 0; at + kFrame <= samples.size(); at += kFrame) {
    std::vector<double> powers;
    for (const double tone : kTones) powers.push_back(power(samples.data() + at, tone));
    const auto loudest = std::max_element(powers.begin(), powers.end());
    if (*loudest > floor) heard[static_cast<std::size_t>(loudest - powers.begin())] += 0.01;
  }
  return heard;
}

// The monitor's raw recording at `path` (s16le, mono).
std::vector<std::int16_t> read_samples(const fs::path& path) {
  const std::string bytes = test::read_file(path);
  std::vector<std::int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

TEST(RecordingPlayback, TheLastSecondIsHeardAndTheStreamIsReleased) {
  test::PulseServer pulse;  // first: the web process finds the server through PULSE_SERVER
  ASSERT_TRUE(pulse.ready()) << "cannot start PulseAudio";
  test::WebKitDesktop page;
  page.write_config(R"({"config_version": 3, "unified_hotkey_mode": "ShortPressRecord",
                        "unified_hotkey": {"keys": ["RAlt"], "block_keys": true}})");
  fs::create_directories(page.config_dir() / "recordings");
  const auto samples = tones();
  std::ofstream(page.config_dir() / "recordings" / "tones.wav", std::ios::binary) << audio::write_wav_i16(samples, kRate);
  const nlohmann::json record = {{"id", "tones"}, {"text", "三段音"}, {"timestamp", std::time(nullptr)},
                                 {"audio_file", "recordings/tones.wav"}, {"duration_ms", 5000}, {"status", "success"}};
  std::ofstream(page.config_dir() / "transcriptions.json")
      << nlohmann::json{{"version", "1.0"}, {"records", {record}}}.dump();
  ASSERT_TRUE(page.start());
  ASSERT_TRUE(page.windows->window("main")->show());
  ASSERT_TRUE(page.wait_for("location.protocol === 'orvane-app:' && document.readyState === 'complete'"));
  page.read("localStorage.setItem('hasCompletedOnboarding', 'true');"
            "localStorage.setItem('hasSeenWhatsNew_v0.7.0', 'true'); location.reload()");
  const std::string card = ".history-card[data-record-id=\"tones\"]";
  ASSERT_TRUE(page.wait_for("document.querySelector('" + card + "')"));

  const fs::path heard = page.config_dir() / "heard.raw";
  test::RunningChild recorder({"/bin/sh", "-c", "exec parec -d spk.monitor --format=s16le --rate=48000 --channels=1 --raw > '" +
                                               heard.string() + "'"},
                              {"PULSE_SERVER=" + pulse.address(), "PATH=/usr/bin:/bin"});
  const auto recorded = [&] { return fs::exists(heard) ? fs::file_size(heard) : std::uintmax_t{0}; };
  // The monitor is heard from before the playback starts.
  ASSERT_TRUE(page.windows->run_until([&] { return recorded() > 0; }, 60s)) << "the monitor records nothing";
  ASSERT_TRUE(page.click("document.querySelector('" + card + " .history-menu button')"));
  ASSERT_TRUE(page.click(test::WebKitDesktop::button(card + " .popup-menu", "播放录音")));
  ASSERT_TRUE(page.wait_for("document.querySelector('" + card + ".playing')", 60s));
  // Not seen to end: whether the sound itself stopped short (its stream held,
  // corked or starved) or played out while the page missed its end.
  ASSERT_TRUE(page.wait_for("!document.querySelector('" + card + ".playing')", 30s))
      << "the sound server's streams:\n" << test::run_command("pactl list sink-inputs") << "the tones heard so far (s): "
      << testing::PrintToString(heard_seconds(read_samples(heard)));

  // Ended: the web process lets go of its stream.
  const auto streams = [] { return test::run_command("pactl list short sink-inputs"); };
  EXPECT_TRUE(page.windows->run_until([&] { return streams().empty(); }, 60s)) << streams();
  // The monitor keeps recording until half a second more has come through it.
  const auto at_end = recorded();
  page.windows->run_until([&] { return recorded() >= at_end + kRate; }, 60s);
  recorder.stop(SIGTERM, 5s);

  const auto seconds = heard_seconds(read_samples(heard));
  // WebKitGTK's output may drop part of the first second while its stream
  // starts; what this test holds is the end.
  EXPECT_GE(seconds[0], 1.0) << "the first tone";
  EXPECT_GE(seconds[1], 0.9) << "the second tone";
  EXPECT_GE(seconds[2], 0.9) << "the last tone: heard " << seconds[2] << " s of 1 s";
}

}  // namespace recording_playback_test
}  // namespace orvane
