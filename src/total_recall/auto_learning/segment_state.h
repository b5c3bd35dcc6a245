#pragma once
// Automatic learning's view of the timeline: the stored events cut into
// segments of one activity, the moment the user left the target
// applications, and the closed segments waiting for the learning worker.
// One lock guards it all and is never held while calling out; a separate
// flag says whether a worker runs. Times are Unix milliseconds. Any thread.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "total_recall/event.h"

namespace orvane::total_recall {

struct PendingLearningSegment {
  std::string key;  // the activity key of its events
  std::string id;   // key + ":" + start_ms
  std::vector<std::string> event_ids;
  std::int64_t start_ms = 0;
  std::int64_t last_ms = 0;
  bool operator==(const PendingLearningSegment&) const = default;
};

struct QueuedLearningSegment {
  PendingLearningSegment segment;
  std::string reason;  // "closure", "quiet_timeout" or "app_leave_timeout"
};

class LearningSegmentState {
 public:
  static constexpr std::int64_t kQuietTimeoutMs = 90'000;
  static constexpr std::int64_t kAppLeaveTimeoutMs = 10'000;
  static constexpr std::int64_t kSegmentGapMs = 180'000;
  static constexpr std::int64_t kFocusGapMs = 30'000;
  static constexpr std::size_t kQueueCapacity = 256;

  // Starts a learning worker; called when a segment is queued while none runs.
  // The worker takes segments with take_for_worker() until it says none are left.
  using StartWorker = std::function<void()>;
  explicit LearningSegmentState(StartWorker start_worker = {}) : start_worker_(std::move(start_worker)) {}

  // Adds a stored event to the pending segment, or closes that one ("closure")
  // and starts a new segment.
  void observe_event(const TotalRecallEvent& event);
  // The pending segment once the user left 10 s ago, or after 90 s without an
  // event; at most one per call.
  std::optional<QueuedLearningSegment> take_due(std::int64_t now_ms);
  // Queues a closed segment once (the oldest give way beyond 256) and starts
  // the worker when none runs.
  void enqueue(PendingLearningSegment segment, std::string reason);
  // The worker's next segment; none clears the running flag under the lock,
  // so a segment queued meanwhile starts a fresh worker.
  std::optional<QueuedLearningSegment> take_for_worker();
  void finish(std::string_view segment_id);
  // The first leave while a segment is pending counts.
  void mark_target_app_left(std::int64_t now_ms);
  void clear_target_app_left();
  // Total Recall was cleared: nothing pending, queued or handed over.
  void reset();

  // For tests and the learning detail.
  std::optional<PendingLearningSegment> pending() const;
  std::optional<std::int64_t> left_app_at() const;
  std::vector<QueuedLearningSegment> queued() const;
  bool worker_running() const { return worker_running_.load(); }

 private:
  StartWorker start_worker_;
  mutable std::mutex mutex_;
  std::optional<std::int64_t> left_app_at_;
  std::deque<QueuedLearningSegment> queue_;
  std::optional<PendingLearningSegment> pending_;
  std::unordered_set<std::string> handed_over_;
  std::atomic<bool> worker_running_ = false;
};

}  // namespace orvane::total_recall
