#pragma once
// What event emission needs of the window layer: hand one event to the front
// end of one window, or of every window. The desktop window layer implements
// it; tests use a recording fake. Any thread may call it.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace orvane::core {

// A payload's JSON text made when it is needed: later, on another thread, or never.
using LazyPayload = std::function<std::string()>;

class EventDelivery {
 public:
  virtual ~EventDelivery() = default;
  // `window_label` empty: every window. `payload_json` is JSON text
  // ("null" when the event has no payload).
  virtual Result<void> deliver(const std::optional<std::string>& window_label, std::string_view event_name,
                               std::string_view payload_json) = 0;
  // The same for an event of a stream whose every event holds all of the one
  // before (streamed answer text; `stream` names it): the delivery may put it
  // in place of the stream's event that still waits for the window, and pace
  // the stream, making the payload's text only for what it delivers. Without
  // pacing it is delivered as any other. `grows` names the payload's field
  // whose text each event extends, as a rule (empty: none): the delivery may
  // carry only the characters added.
  virtual Result<void> deliver_replacing(const std::optional<std::string>& window_label, std::string_view event_name,
                                         std::string_view stream, std::string_view grows, LazyPayload payload) {
    (void)stream;
    (void)grows;
    return deliver(window_label, event_name, payload());
  }
};

}  // namespace orvane::core
