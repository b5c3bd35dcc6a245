#pragma once
// The latency log of one dictation, as the history reports its steps to it.
// The recording session owns the tracker and its log lines; the history only
// names the phases and marks it reaches.
#include <chrono>
#include <string_view>

namespace orvane::history {

class VoiceInputLatencySink {
 public:
  virtual ~VoiceInputLatencySink() = default;
  // A step that began at `step_start` has just ended.
  virtual void phase(std::string_view name, std::chrono::steady_clock::time_point step_start) = 0;
  // A point of the dictation reached at `at`.
  virtual void mark(std::string_view name, std::chrono::steady_clock::time_point at) = 0;
};

}  // namespace orvane::history
