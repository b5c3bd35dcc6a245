#pragma once
// Announces the recording limit: "recording-warning" at 240 s and
// "recording-limit-reached" at 300 s. Stops nothing itself; ends as soon as
// capture ends.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

#include "core/clock.h"

namespace orvane::audio {

class AudioApp;

// Where the watchdog reads the time and how it waits; tests pass a manual
// clock and a sleep that advances it.
struct WatchdogTiming {
  const core::Clock* clock = &core::system_clock();
  std::function<void(std::chrono::milliseconds)> sleep;  // empty: the thread sleeps
};

// Polls `capturing` every 100 ms until it is cleared or 300 s have passed.
void recording_duration_watchdog(const std::atomic<bool>& capturing, AudioApp* app, const WatchdogTiming& timing);

}  // namespace orvane::audio
