#pragma once
// The Total Recall observer: every 500 ms it turns the queued capture
// requests, the recorded input and the window in front into capture
// triggers for a target application, captures each one after the other and
// counts whatever stored nothing. It also tells automatic learning whether
// the user is inside a target application. One task; it never ends.
#include <boost/asio/awaitable.hpp>
#include <chrono>

#include "total_recall/observer/capture_channels.h"
#include "total_recall/observer/capture_skip_stats.h"
#include "total_recall/observer/frame_capture.h"
#include "total_recall/observer/observer_host.h"
#include "total_recall/observer/trigger_state.h"

namespace orvane::total_recall {

inline constexpr std::chrono::milliseconds kObserverTick{500};
// Capture quiet this long: the memory its frames passed through goes back to the system.
inline constexpr std::chrono::seconds kCaptureQuietBeforeRelease{5};

struct ObserverChannels {
  RecentInputBuffer recent_input;
  CaptureRequestQueue requests;
};

// The observer's state, alive as long as the task.
struct ObserverRun {
  ObserverTriggerState triggers;
  CaptureTables tables;
  CaptureSkipStats skips;
  bool frames_held = false;  // a frame was captured since the memory last went back
};

struct ObserverServices {
  ObserverHost& host;
  ObserverChannels& channels;
  CaptureServices capture;
};

// One tick, without its wait.
boost::asio::awaitable<void> run_observer_tick(const ObserverServices& services, ObserverRun& run);

// Waits 500 ms after each tick's end, for ever.
boost::asio::awaitable<void> run_total_recall_observer(ObserverServices services);

}  // namespace orvane::total_recall
