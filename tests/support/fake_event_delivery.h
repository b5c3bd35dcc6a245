#pragma once
// A window layer stand-in that records what each window's front end would
// receive. Windows default to the application's five labels.
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/event_delivery.h"

namespace orvane::test {

struct DeliveredEvent {
  std::string window;
  std::string event;
  std::string payload_json;

  bool operator==(const DeliveredEvent&) const = default;
};

class FakeEventDelivery : public core::EventDelivery {
 public:
  FakeEventDelivery();
  explicit FakeEventDelivery(std::vector<std::string> windows);

  Result<void> deliver(const std::optional<std::string>& window_label, std::string_view event_name,
                       std::string_view payload_json) override;

  // Every event each window received, in order.
  std::vector<DeliveredEvent> delivered() const;
  std::vector<DeliveredEvent> delivered_to(std::string_view window) const;

  // The next delivery fails with `message` and reaches no window.
  void fail_next(std::string message);

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> windows_;
  std::vector<DeliveredEvent> delivered_;
  std::optional<std::string> next_failure_;
};

}  // namespace orvane::test
