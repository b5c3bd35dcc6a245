#pragma once
// The application's delivery of events to its windows, with a debug line for
// each event delivered (a trace line for the volume meter's readings): its
// name, its window ("every window" when it goes to all of them) and, for the
// recording, record and agent-run events, their status fields. A payload's
// text is never logged. Any thread.
#include <memory>

#include "core/event_delivery.h"

namespace orvane::app::windows {

class LoggedEventDelivery final : public core::EventDelivery {
 public:
  explicit LoggedEventDelivery(std::shared_ptr<core::EventDelivery> windows) : windows_(std::move(windows)) {}

  Result<void> deliver(const std::optional<std::string>& window_label, std::string_view event_name,
                       std::string_view payload_json) override;
  // Logged without status fields: the payload is not written for the log.
  Result<void> deliver_replacing(const std::optional<std::string>& window_label, std::string_view event_name,
                                 std::string_view stream, std::string_view grows, core::LazyPayload payload) override;

 private:
  void log_delivered(const std::optional<std::string>& window_label, std::string_view event_name,
                     std::string_view payload_json) const;
  std::shared_ptr<core::EventDelivery> windows_;
};

}  // namespace orvane::app::windows
