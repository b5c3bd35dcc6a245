// The level check of finished batch recordings and the hotword list.
#include <gtest/gtest.h>

#include <algorithm>

#include "audio/capture/hotwords.h"
#include "audio/capture/level_check.h"
#include "fake_audio_app.h"
#include "log/log.h"

namespace orvane::audio {
namespace {

// Looks for the text anywhere in a message, so expected logs may be just a part of the line.
bool logged(const log::Capture& capture, std::string_view text) {
  const auto messages = capture.messages();
  return std::any_of(messages.begin(), messages.end(), [&](const std::string& m) { return m.find(text) != m.npos; });
}

// Needs a length of at least 2, otherwise both indexes are 0 and the half value overwrites the
// peak. For 4800 samples the peak is at 2400 and its half at 1600.
std::vector<std::int16_t> with_peak(std::size_t length, std::int16_t peak) {
  std::vector<std::int16_t> samples(length, 0);
  samples[length / 2] = peak;
  samples[length / 3] = static_cast<std::int16_t>(peak / 2);
  return samples;
}

TEST(LevelCheck, WarnsScalesAndReportsSilence) {
  struct Case {
    const char* name;
    std::vector<std::int16_t> samples;
    std::string expected_log;
    int low_volume_events;
    std::int16_t expected_peak_after;
  };
  // The gain is 26213 divided by the peak, for example 26213 / 5 = 5242.60. At 26212 it prints as
  // 1.00x but still lifts the peak by one. Peaks from 26213 up are left alone, including -32768,
  // whose magnitude doesn't fit in 16 bits. The event is expected only in the two quiet rows with
  // 48000 samples; the shorter quiet ones just log.
  const std::vector<Case> cases{
      {"1 s of silence", std::vector<std::int16_t>(48000, 0),
       "No audio detected - check microphone (peak: 0, duration: 1.0s)", 1, 0},
      {"0.5 s of silence", std::vector<std::int16_t>(24000, 0), "No audio detected", 0, 0},
      {"peak 5 is still scaled", with_peak(48000, 5), "Gain applied: 5242.60x", 1, 26213},
      {"peak 13106", with_peak(4800, 13106), "Gain applied: 2.00x (+6.0dB) | Peak: 13106 → 26213", 0, 26213},
      {"peak 1500", with_peak(4800, 1500), "Low input volume detected (peak: 1500), will apply gain", 0, 26213},
      {"peak 26212", with_peak(4800, 26212), "Gain applied: 1.00x", 0, 26213},
      {"peak 26213", with_peak(4800, 26213), "No gain needed | Peak: 26213 | Duration: 0.1s", 0, 26213},
      {"minimum sample", with_peak(4800, -32768), "Near-clipping detected - reduce volume", 0, -32768},
      {"empty", {}, "Stopped: 0 samples (0.0s)", 0, 0},
  };
  for (const auto& c : cases) {
    test::FakeAudioApp app;
    log::Capture capture;
    const auto result = check_and_normalize_recording(c.samples, "USB Mic", &app);
    EXPECT_TRUE(logged(capture, c.expected_log)) << c.name;
    const auto events = app.events_named("microphone-low-volume");
    EXPECT_EQ(events.size(), static_cast<std::size_t>(c.low_volume_events)) << c.name;
    if (!events.empty()) {
      EXPECT_EQ(events[0].payload, "\"USB Mic\"");
    }
    // Must hold before the middle sample is read by the input's size.
    ASSERT_EQ(result.size(), c.samples.size());
    if (!result.empty()) {
      EXPECT_EQ(result[c.samples.size() / 2], c.expected_peak_after) << c.name;
    }
  }
}

TEST(LevelCheck, ScalingRoundsHalvesAwayFromZero) {
  // Peak 13106: gain 26213 / 13106 = 2.0000763; 6553 × gain = 13106.5 → 13107; its negative → -13107.
  const std::vector<std::int16_t> samples{13106, 6553, -6553, 1};
  // The app may be null; then only the samples are returned. The sample 1 becomes 2.00008 and
  // rounds to 2.
  EXPECT_EQ(check_and_normalize_recording(samples, "mic", nullptr),
            (std::vector<std::int16_t>{26213, 13107, -13107, 2}));
}

TEST(Hotwords, TrimmedUniqueOrderedAndCapped) {
  // Duplicates are found after trimming but with case kept, so "kubernetes" stays beside
  // "Kubernetes". The tab trims to nothing and is dropped.
  const std::vector<std::string> terms{" Kubernetes ", "Kubernetes", "kubernetes", "\t", "say \"hi\""};
  EXPECT_EQ(build_hotword_list(terms),
            R"({"hotwords":[{"word":"Kubernetes"},{"word":"kubernetes"},{"word":"say \"hi\""}]})");
  // The ideographic space counts as blank too, and a list with no words left gives no value
  // instead of empty JSON.
  EXPECT_EQ(build_hotword_list(std::vector<std::string>{" ", "\u3000"}), std::nullopt);

  std::vector<std::string> many;
  // All 5001 words differ, so removing duplicates can't bring the list under the cap.
  for (int i = 0; i < 5001; ++i) many.push_back("w" + std::to_string(i));
  log::Capture capture;
  const auto list = build_hotword_list(many);
  ASSERT_TRUE(list);
  EXPECT_TRUE(logged(capture, "[Hotwords] Truncating hotwords from 5001 to 5000 entries"));
  // The quotes make the search match whole words. The first 5000 words, w0 to w4999, are kept and
  // the last is cut.
  EXPECT_NE(list->find("\"w4999\""), std::string::npos);
  EXPECT_EQ(list->find("\"w5000\""), std::string::npos);
}

}  // namespace
}  // namespace orvane::audio
