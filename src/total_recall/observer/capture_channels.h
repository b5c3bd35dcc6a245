#pragma once
// The two buffers that producers fill and the observer drains each tick: the
// recent-input codes of the keyboard and mouse hooks, and the capture
// requests of the Enter-send and voice-paste triggers. Every operation tries
// the lock once and never waits, so a hook thread is never held up.
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "input/focus_info.h"
#include "total_recall/capture_trigger.h"

namespace orvane::total_recall {

enum class RecentInputCode : std::uint8_t { key = 0, button = 2, wheel = 3 };

struct CaptureRequest {
  std::optional<input::FocusInfo> focus;  // the window the requester saw
  CaptureTrigger trigger = CaptureTrigger::manual;
};

class RecentInputBuffer {
 public:
  static constexpr std::size_t kCapacity = 4096;
  // A busy lock loses the code; a full buffer its oldest codes.
  void push(std::uint8_t code);
  // Everything so far, oldest first; nothing while the lock is busy.
  std::vector<std::uint8_t> drain();

 private:
  std::mutex mutex_;
  std::deque<std::uint8_t> codes_;
};

enum class EnqueueResult : std::uint8_t { queued, legacy_refused, busy };

class CaptureRequestQueue {
 public:
  static constexpr std::size_t kCapacity = 512;
  // Legacy fallback triggers are refused; a full queue drops its oldest
  // request. Logs nothing: enqueue_capture_request (capture_requests.h) does.
  EnqueueResult push(CaptureRequest request);
  std::vector<CaptureRequest> drain();

  // Holds the lock, as a producer racing the observer would.
  std::unique_lock<std::mutex> hold_for_test() { return std::unique_lock(mutex_); }

 private:
  std::mutex mutex_;
  std::deque<CaptureRequest> requests_;
};

// A trigger the capture no longer takes: "visual_change" and "idle".
constexpr bool is_legacy_fallback_trigger(CaptureTrigger trigger) {
  return trigger == CaptureTrigger::visual_change || trigger == CaptureTrigger::idle;
}

}  // namespace orvane::total_recall
