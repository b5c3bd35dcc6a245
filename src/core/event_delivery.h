#pragma once
// What event emission needs of the window layer: hand one event to the front
// end of one window, or of every window. The desktop window layer implements
// it; tests use a recording fake. Any thread may call it.
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace orvane::core {

class EventDelivery {
 public:
  virtual ~EventDelivery() = default;
  // `window_label` empty: every window. `payload_json` is JSON text
  // ("null" when the event has no payload).
  virtual Result<void> deliver(const std::optional<std::string>& window_label, std::string_view event_name,
                               std::string_view payload_json) = 0;
};

}  // namespace orvane::core
