/*
 * Checks how stages of voice input are logged: the level chosen from the stage name, and the times
 * measured from the moment of the stop. A manual clock moves when the test advances it, so the
 * captured lines can be compared to the exact millisecond.
 */
#include "recording/voice_input_latency.h"

#include <gtest/gtest.h>

namespace orvane::recording {
namespace {

using std::chrono::milliseconds;

TEST(LatencyStageLevel, FollowsTheFirstRuleThatApplies) {
  struct Case {
    std::string_view stage;
    log::Level level;
  };
  const Case cases[] = {
      {"stream_stop_signal_failed", log::Level::warn},
      {"injection_failed", log::Level::warn},
      {"recording_cancelled", log::Level::warn},
      {"asr_timeout_hit", log::Level::warn},
      {"some_error", log::Level::warn},
      {"asr_final_received", log::Level::info},
      {"processing_ui_finished", log::Level::info},
      {"asr_final_received_late", log::Level::debug},  // exact names only
      {"stop_accepted", log::Level::debug},
  };
  for (const auto& c : cases) EXPECT_EQ(latency_stage_level(c.stage), c.level) << c.stage;
}

TEST(VoiceInputLatencyLog, MarksAndPhasesMeasureFromTheStop) {
  core::ManualClock clock;
  const auto stop_at = clock.now_monotonic();
  VoiceInputLatency latency("s-1", stop_at, clock);
  // Capture starts once the latency object exists, so the four expected lines come from the record
  // calls alone.
  log::Capture capture;

  record_voice_input_latency_mark(latency, "stop_accepted", stop_at);
  record_voice_input_latency_mark(latency, "asr_final_received", stop_at - milliseconds(5));  // earlier: 0
  clock.advance(milliseconds(1250));
  const auto step_start = clock.now_monotonic();
  // Parts of a millisecond are cut off, not rounded: 1250 ms plus 40.9 ms logs a stop_elapsed_ms
  // of 1290 and a step_duration_ms of 40.
  clock.advance(std::chrono::microseconds(40900));
  record_voice_input_latency_phase(latency, "history_wav_encoded", step_start);
  record_voice_input_latency_mark(latency, "injection_failed", clock.now_monotonic());

  const auto lines = capture.lines();
  // Fatal, because the checks below index into the lines.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].message, "[VoiceInputLatency] session_id=s-1 phase=stop_accepted stop_elapsed_ms=0");
  EXPECT_EQ(lines[1].message, "[VoiceInputLatency] session_id=s-1 phase=asr_final_received stop_elapsed_ms=0");
  EXPECT_EQ(lines[1].level, log::Level::info);
  EXPECT_EQ(lines[2].message,
            "[VoiceInputLatency] session_id=s-1 phase=history_wav_encoded stop_elapsed_ms=1290 step_duration_ms=40");
  EXPECT_EQ(lines[3].level, log::Level::warn);
}

}  // namespace
}  // namespace orvane::recording
