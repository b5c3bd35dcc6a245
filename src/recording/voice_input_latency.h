#pragma once
// The latency trail of one dictation: log lines that measure each step after
// the user's stop from the instant the stop was accepted. Any thread may log.
#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "core/clock.h"
#include "history/latency.h"
#include "log/log.h"

namespace orvane::recording {

class VoiceInputLatency : public history::VoiceInputLatencySink {
 public:
  // `clock` outlives the tracker (the system clock, or a test's manual clock).
  VoiceInputLatency(std::string session_id, std::chrono::steady_clock::time_point stop_at,
                    const core::Clock& clock = core::system_clock());

  const std::string& session_id() const { return session_id_; }
  std::chrono::steady_clock::time_point stop_at() const { return stop_at_; }

  void mark(std::string_view stage, std::chrono::steady_clock::time_point at) override;
  void phase(std::string_view stage, std::chrono::steady_clock::time_point step_start) override;

 private:
  std::string session_id_;
  std::chrono::steady_clock::time_point stop_at_;
  const core::Clock& clock_;
};

void record_voice_input_latency_mark(VoiceInputLatency& latency, std::string_view stage,
                                     std::chrono::steady_clock::time_point at);
void record_voice_input_latency_phase(VoiceInputLatency& latency, std::string_view stage,
                                      std::chrono::steady_clock::time_point step_start);
// The same for a dictation that may have no trail (assistant sources, cancels): nothing then.
void record_voice_input_latency_mark(const std::shared_ptr<VoiceInputLatency>& latency, std::string_view stage,
                                     std::chrono::steady_clock::time_point at);
void record_voice_input_latency_phase(const std::shared_ptr<VoiceInputLatency>& latency, std::string_view stage,
                                      std::chrono::steady_clock::time_point step_start);

// Failures, cancels, timeouts and errors warn; the few stages a user waits on
// are info; everything else is debug.
log::Level latency_stage_level(std::string_view stage);

}  // namespace orvane::recording
