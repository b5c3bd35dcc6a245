/*
 * Records events in memory instead of sending them to windows. A delivery either consumes a
 * failure set beforehand or appends one record per matching window, all under one mutex.
 */
#include "support/fake_event_delivery.h"

#include <algorithm>

namespace orvane::test {

FakeEventDelivery::FakeEventDelivery()
    : FakeEventDelivery({"main", "overlay", "tray-menu", "notification", "agent-log"}) {}

FakeEventDelivery::FakeEventDelivery(std::vector<std::string> windows) : windows_(std::move(windows)) {}

Result<void> FakeEventDelivery::deliver(const std::optional<std::string>& window_label, std::string_view event_name,
                                        std::string_view payload_json) {
  std::lock_guard lock(mutex_);
  // The exchange takes the message and clears it in one step, so exactly one delivery fails and
  // the next goes through.
  if (next_failure_) return fail(*std::exchange(next_failure_, std::nullopt));
  for (const std::string& window : windows_) {
    // No label means every window. A label that matches no window records nothing, yet the call
    // still succeeds.
    if (!window_label || *window_label == window)
      delivered_.push_back({window, std::string(event_name), std::string(payload_json)});
  }
  return {};
}

std::vector<DeliveredEvent> FakeEventDelivery::delivered() const {
  std::lock_guard lock(mutex_);
  return delivered_;
}

std::vector<DeliveredEvent> FakeEventDelivery::delivered_to(std::string_view window) const {
  std::lock_guard lock(mutex_);
  std::vector<DeliveredEvent> found;
  std::copy_if(delivered_.begin(), delivered_.end(), std::back_inserter(found),
               [window](const DeliveredEvent& event) { return event.window == window; });
  return found;
}

void FakeEventDelivery::fail_next(std::string message) {
  std::lock_guard lock(mutex_);
  next_failure_ = std::move(message);
}

}  // namespace orvane::test
