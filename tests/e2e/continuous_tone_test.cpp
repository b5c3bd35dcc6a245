// Every recording keeps the audio of its whole session: the real executable
// records while a continuous tone plays into the private PulseAudio
// microphone, and the samples each recording hands over must match the
// session's length as the app itself logs it, less the time it logs from the
// press to the capture running (no microphone hears before it is opened: 35 ms
// on two busy processors), within 50 ms. The first
// recording after the start is the one that opens the microphone; one run
// also keeps the app busy with a large history while it records.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <optional>
#include <utility>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "e2e/dictation_desktop.h"
#include "history/live_store.h"
#include "history/store.h"

namespace orvane {
namespace continuous_tone_test {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char* kStarted = "[Recording] Started in batch mode";
constexpr const char* kHandedOver = "[Audio] Stopped: ";
constexpr const char* kRecognised = "phase=processing_ui_finished";
constexpr std::int64_t kSamplesPerMs = 48;
constexpr std::int64_t kToleranceMs = 50;

// Each recording's session length, its start (the press to the capture
// running) and what it kept, in the order of the log.
struct Recording {
  std::int64_t session_ms = 0;
  std::int64_t start_ms = 0;
  std::int64_t kept_ms = 0;
};

// Each match of `pattern` in `output`: where it stands and its number.
std::vector<std::pair<std::size_t, std::int64_t>> numbers_after(const std::string& output, const std::regex& pattern) {
  std::vector<std::pair<std::size_t, std::int64_t>> found;
  for (auto it = std::sregex_iterator(output.begin(), output.end(), pattern); it != std::sregex_iterator(); ++it) {
    found.emplace_back(static_cast<std::size_t>(it->position()), std::stoll((*it)[1].str()));
  }
  return found;
}

std::vector<Recording> recordings_in(const std::string& output) {
  static const std::regex session(R"(Recording stopped - source: \w+, duration: (\d+)ms)");
  static const std::regex started(R"(\[Timing\] at\.start_streaming/recording: \d+ms \(total: (\d+)ms\))");
  static const std::regex samples(R"(\[Audio\] Stopped: (\d+) samples)");
  const auto sessions = numbers_after(output, session);
  const auto starts = numbers_after(output, started);
  const auto kept = numbers_after(output, samples);
  std::vector<Recording> recordings;
  for (std::size_t i = 0; i < std::min(sessions.size(), kept.size()); ++i) {
    // The start that came last before this session's stop (a start tried again logs twice).
    std::int64_t start_ms = 0;
    for (const auto& [at, total] : starts) {
      if (at < sessions[i].first) start_ms = total;
    }
    recordings.push_back({sessions[i].second, start_ms, kept[i].second / kSamplesPerMs});
  }
  return recordings;
}

// Where `text` occurs for the `nth` time in `output`; npos when it does not.
std::size_t nth_position(const std::string& output, const std::string& text, std::size_t nth) {
  std::size_t at = std::string::npos;
  for (std::size_t i = 0; i < nth; ++i) {
    at = output.find(text, at == std::string::npos ? 0 : at + 1);
    if (at == std::string::npos) break;
  }
  return at;
}

struct ContinuousTone : test::DictationDesktop {
  void SetUp() override {
    prepare(test::kHeldRightAltConfig);
    tone_file = home / "tone.wav";
    const std::string make_tone =
        "sox -q -n -r 48000 -c 1 -b 16 '" + tone_file.string() + "' synth 300 sine 440 vol 0.5";
    ASSERT_EQ(std::system(make_tone.c_str()), 0);
    // The tone plays into the microphone from before the app starts until the test ends.
    tone.emplace(pulse.player(tone_file), environment());
  }

  // Holds right Alt for `hold` after the app started its `nth` recording, lets go
  // and waits until the recording is handed over.
  void record(test::RunningChild& app, std::size_t nth, std::chrono::milliseconds hold) {
    test::xdotool("keydown Alt_R");
    const bool started = app.wait_for_output(kStarted, nth, 30s);
    if (started) std::this_thread::sleep_for(hold);
    test::xdotool("keyup Alt_R");
    ASSERT_TRUE(started) << app.output();
    // The whole line: its sample count comes after these words, and output may arrive mid-line.
    const auto handed_over = [&] {
      const std::size_t at = nth_position(app.output(), kHandedOver, nth);
      return at != std::string::npos && app.output().find('\n', at) != std::string::npos;
    };
    ASSERT_TRUE(app.wait_until(handed_over, 30s)) << app.output();
  }

  void expect_every_recording_whole(const test::RunningChild& app, std::size_t count) {
    const auto recordings = recordings_in(app.output());
    ASSERT_EQ(recordings.size(), count) << app.output();
    for (std::size_t i = 0; i < recordings.size(); ++i) {
      const auto& r = recordings[i];
      const std::string figures = "recording " + std::to_string(i + 1) + ": session " + std::to_string(r.session_ms) +
                                  " ms, started after " + std::to_string(r.start_ms) + " ms, kept " +
                                  std::to_string(r.kept_ms) + " ms";
      std::cout << figures << '\n';
      EXPECT_NEAR(r.kept_ms, r.session_ms - r.start_ms, kToleranceMs) << figures;
    }
    if (HasFailure()) std::cout << app.output();
  }

  fs::path tone_file;
  std::optional<test::RunningChild> tone;
};

TEST_F(ContinuousTone, EveryRecordingKeepsItsWholeSessionTheFirstIncluded) {
  test::RunningChild app({ORVANE_EXECUTABLE}, environment());
  ASSERT_NO_FATAL_FAILURE(test::finish_onboarding(app));

  // Each press waits, as a user does, until the dictation before it has its text:
  // a press while it is still recognised is refused, and a busy machine recognises slowly.
  ASSERT_NO_FATAL_FAILURE(record(app, 1, 800ms));
  ASSERT_TRUE(app.wait_for_output(kRecognised, 1, 30s)) << app.output();
  ASSERT_NO_FATAL_FAILURE(record(app, 2, 1600ms));
  ASSERT_TRUE(app.wait_for_output(kRecognised, 2, 30s)) << app.output();
  ASSERT_NO_FATAL_FAILURE(record(app, 3, 2400ms));

  expect_every_recording_whole(app, 3);
  EXPECT_EQ(app.stop(SIGTERM, 30s), 0) << app.output();
}

history::TranscriptionRecord past_dictation(int i) {
  history::TranscriptionRecord r;
  r.id = "00000000-0000-4000-8000-" + std::to_string(100000000000 + i);
  r.text = "今天下午三点和产品团队开会，讨论第" + std::to_string(i) + "版的发布计划。";
  r.asr_provider = "local";
  r.timestamp = 1765950000 + i;
  r.duration_ms = 3200;
  return r;
}


// The first dictation's record goes into the history while the second
// recording runs, and the history file has meanwhile been replaced by one of
// 50,000 records: the app reads all of them again then. The file is written
// before the app starts and moved into place at once, so that writing it does
// not load the machine during the first recording.
TEST_F(ContinuousTone, ARecordingWhileTheAppReloadsALargeHistoryKeepsItsWholeSession) {
  const fs::path large_history = history::transcriptions_path(home / "large");
  history::TranscriptionStore past;
  for (int i = 50'000 - 1; i >= 0; --i) past.records.push_back(past_dictation(i));
  fs::create_directories(large_history.parent_path());
  ASSERT_TRUE(history::write_transcriptions_atomic(large_history, past));
  test::RunningChild app({ORVANE_EXECUTABLE}, environment());
  ASSERT_NO_FATAL_FAILURE(test::finish_onboarding(app));

  ASSERT_NO_FATAL_FAILURE(record(app, 1, 1600ms));
  fs::rename(large_history, history::transcriptions_path(config_dir()));
  // Past this point a new recording no longer ends the first dictation.
  ASSERT_TRUE(app.wait_for_output(kRecognised, 30s)) << app.output();
  ASSERT_NO_FATAL_FAILURE(record(app, 2, 2400ms));

  const std::string& output = app.output();
  const std::size_t committing = output.find("phase=history_commit_scheduled");
  ASSERT_NE(committing, std::string::npos) << output;
  EXPECT_LT(nth_position(output, kStarted, 2), committing) << output;
  EXPECT_LT(committing, nth_position(output, "Recording stopped - source", 2)) << output;
  expect_every_recording_whole(app, 2);
  ASSERT_TRUE(app.wait_for_output("phase=voice_input_pipeline_finished", 2, 30s)) << app.output();
  EXPECT_EQ(app.stop(SIGTERM, 30s), 0) << app.output();
  std::size_t kept = 0;
  auto read =
      history::read_history(config_dir(), [&](const history::LiveHistory& live) { kept = live.records.size(); });
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(kept, 50'002u) << "both dictations went into the large history";
}

}  // namespace continuous_tone_test
}  // namespace orvane
