#include "total_recall/auto_learning/segment_state.h"

#include "log/log.h"
#include "total_recall/log_target.h"
#include "total_recall/orderings.h"
#include "total_recall/saturating.h"

namespace orvane::total_recall {
namespace segment_state {

bool starts_new_segment(const std::optional<PendingLearningSegment>& pending, const std::string& key,
                        const TotalRecallEvent& event) {
  if (!pending || pending->key != key) return true;
  const std::int64_t gap = saturating_sub(event.timestamp_ms, pending->last_ms);
  if (gap > LearningSegmentState::kSegmentGapMs) return true;
  return event.trigger == CaptureTrigger::window_focus && gap >= LearningSegmentState::kFocusGapMs;
}

}  // namespace segment_state

void LearningSegmentState::observe_event(const TotalRecallEvent& event) {
  std::string key = event_activity_key(event);
  std::optional<PendingLearningSegment> closed;
  {
    std::lock_guard lock(mutex_);
    if (!segment_state::starts_new_segment(pending_, key, event)) {
      pending_->event_ids.push_back(event.id);
      pending_->last_ms = event.timestamp_ms;
      return;
    }
    closed = std::move(pending_);
    std::string id = key + ":" + std::to_string(event.timestamp_ms);
    pending_ = PendingLearningSegment{std::move(key), std::move(id), {event.id}, event.timestamp_ms, event.timestamp_ms};
    if (closed && handed_over_.contains(closed->id)) closed.reset();
  }
  if (closed) enqueue(std::move(*closed), "closure");
}

std::optional<QueuedLearningSegment> LearningSegmentState::take_due(std::int64_t now_ms) {
  std::lock_guard lock(mutex_);
  if (!pending_ || handed_over_.contains(pending_->id)) return std::nullopt;
  const char* reason = nullptr;
  if (left_app_at_ && saturating_sub(now_ms, *left_app_at_) >= kAppLeaveTimeoutMs) {
    left_app_at_.reset();
    reason = "app_leave_timeout";
  } else if (saturating_sub(now_ms, pending_->last_ms) >= kQuietTimeoutMs) {
    reason = "quiet_timeout";
  } else {
    return std::nullopt;
  }
  QueuedLearningSegment due{std::move(*pending_), reason};
  pending_.reset();
  return due;
}

void LearningSegmentState::enqueue(PendingLearningSegment segment, std::string reason) {
  {
    std::lock_guard lock(mutex_);
    if (!handed_over_.insert(segment.id).second) return;
    while (queue_.size() >= kQueueCapacity) {
      handed_over_.erase(queue_.front().segment.id);
      log::warn(kLogTarget, "[TotalRecall][AutoLearning] dropped pending segment {} because queue exceeded {}",
                queue_.front().segment.id, kQueueCapacity);
      queue_.pop_front();
    }
    queue_.push_back({std::move(segment), std::move(reason)});
  }
  if (!worker_running_.exchange(true) && start_worker_) start_worker_();
}

std::optional<QueuedLearningSegment> LearningSegmentState::take_for_worker() {
  std::lock_guard lock(mutex_);
  if (queue_.empty()) {
    worker_running_ = false;
    return std::nullopt;
  }
  QueuedLearningSegment next = std::move(queue_.front());
  queue_.pop_front();
  return next;
}

void LearningSegmentState::finish(std::string_view segment_id) {
  std::lock_guard lock(mutex_);
  handed_over_.erase(std::string(segment_id));
}

void LearningSegmentState::mark_target_app_left(std::int64_t now_ms) {
  std::lock_guard lock(mutex_);
  if (!left_app_at_ && pending_) left_app_at_ = now_ms;
}

void LearningSegmentState::clear_target_app_left() {
  std::lock_guard lock(mutex_);
  left_app_at_.reset();
}

void LearningSegmentState::reset() {
  std::lock_guard lock(mutex_);
  pending_.reset();
  handed_over_.clear();
  queue_.clear();
  left_app_at_.reset();
}

std::optional<PendingLearningSegment> LearningSegmentState::pending() const {
  std::lock_guard lock(mutex_);
  return pending_;
}

std::optional<std::int64_t> LearningSegmentState::left_app_at() const {
  std::lock_guard lock(mutex_);
  return left_app_at_;
}

std::vector<QueuedLearningSegment> LearningSegmentState::queued() const {
  std::lock_guard lock(mutex_);
  return {queue_.begin(), queue_.end()};
}

}  // namespace orvane::total_recall
