/*
 * Writes log lines that place each stage of a dictation relative to its stop. A mark logs an
 * instant given by the caller, while a phase reads the clock itself and adds how long the step
 * took. The stage name alone decides the level of the line. The free functions forward to the
 * tracker, and the object holds no state that logging changes.
 */
#include "recording/voice_input_latency.h"

#include <array>

#include "recording/log_target.h"
#include "recording/session_types.h"

namespace orvane::recording {

VoiceInputLatency::VoiceInputLatency(std::string session_id, std::chrono::steady_clock::time_point stop_at,
                                     const core::Clock& clock)
    : session_id_(std::move(session_id)), stop_at_(stop_at), clock_(clock) {}

void VoiceInputLatency::mark(std::string_view stage, std::chrono::steady_clock::time_point at) {
  log::emit(latency_stage_level(stage), kLogTarget, "[VoiceInputLatency] session_id={} phase={} stop_elapsed_ms={}",
            session_id_, stage,
            elapsed_ms(stop_at_, at));
}

void VoiceInputLatency::phase(std::string_view stage, std::chrono::steady_clock::time_point step_start) {
  // Only read the clock when the line will be written.
  const log::Level level = latency_stage_level(stage);
  if (!log::enabled(level, kLogTarget)) return;
  // One reading serves both figures, so they end at the same instant.
  const auto now = clock_.now_monotonic();
  log::emit(level, kLogTarget, "[VoiceInputLatency] session_id={} phase={} stop_elapsed_ms={} step_duration_ms={}",
            session_id_, stage, elapsed_ms(stop_at_, now), elapsed_ms(step_start, now));
}

void record_voice_input_latency_mark(VoiceInputLatency& latency, std::string_view stage,
                                     std::chrono::steady_clock::time_point at) {
  latency.mark(stage, at);
}

void record_voice_input_latency_phase(VoiceInputLatency& latency, std::string_view stage,
                                      std::chrono::steady_clock::time_point step_start) {
  latency.phase(stage, step_start);
}

void record_voice_input_latency_mark(const std::shared_ptr<VoiceInputLatency>& latency, std::string_view stage,
                                     std::chrono::steady_clock::time_point at) {
  // A null pointer means there is no trail, and the call does nothing.
  if (latency) latency->mark(stage, at);
}

void record_voice_input_latency_phase(const std::shared_ptr<VoiceInputLatency>& latency, std::string_view stage,
                                      std::chrono::steady_clock::time_point step_start) {
  if (latency) latency->phase(stage, step_start);
}

log::Level latency_stage_level(std::string_view stage) {
  // Checked first and as substrings, so a failure word wins wherever it stands: "paste_failed" and
  // "cancelled" both warn. The comparison is case-sensitive.
  for (std::string_view word : {"failed", "cancel", "timeout", "error"}) {
    if (stage.find(word) != std::string_view::npos) return log::Level::warn;
  }
  constexpr std::array<std::string_view, 6> kInfoStages{
      "asr_final_received",      "type_text_completed",    "paste_shortcut_posted",
      "asr_final_wait_started", "processing_ui_finished", "asr_result_handler_started"};
  // Info stages must match in full: "type_text_completed" is info, but with a suffix it falls
  // through to debug, as does a new stage not listed here.
  for (std::string_view info_stage : kInfoStages) {
    if (stage == info_stage) return log::Level::info;
  }
  return log::Level::debug;
}

}  // namespace orvane::recording
