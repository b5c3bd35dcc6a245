#pragma once
// The time a run spends waiting for its user's answer on a card: a voice
// run's card is asked inside the tool call it guards, and a tool call's time
// limit (agent_tools/tool_call_route.h) counts only the time that no card of
// its run was waiting, so that a card left unanswered ends on its own time
// and tells the model so. Any thread.
#include <chrono>
#include <mutex>

#include "core/clock.h"

namespace orvane::agent {

class UserAnswerWaits {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  // The run waits for its user while a hold lives; holds may overlap.
  class Hold {
   public:
    Hold(UserAnswerWaits& waits, const core::Clock& clock);
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    ~Hold();

   private:
    UserAnswerWaits& waits_;
    const core::Clock& clock_;
  };

  // The time up to `now` during which at least one hold lived.
  std::chrono::nanoseconds waited(TimePoint now) const;

 private:
  void begin(TimePoint now);
  void end(TimePoint now);

  mutable std::mutex mutex_;
  int holding_ = 0;
  TimePoint since_{};
  std::chrono::nanoseconds total_{0};
};

}  // namespace orvane::agent
