#pragma once
// Named events from the native side to the front end and to native listeners.
//
//   emit_event_str(bus, "recording-status-changed", "idle");
//
// An event goes either to every window and every native listener of its name,
// or to one window only. Payloads travel as JSON text. The emission functions
// never log; callers decide what a failure is worth. Any thread may emit.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/event_delivery.h"
#include "core/result.h"

namespace orvane::core {

// Called with the payload's JSON text, on the emitting thread.
using EventListener = std::function<void(std::string_view payload_json)>;
using ListenerId = std::uint64_t;

// Produces the payload's JSON text, or the serialisation error.
using PayloadSerializer = std::function<Result<std::string>()>;

// Event names may hold letters and digits of any script and "-", "/", ":", "_".
// The empty name passes.
Result<void> check_event_name(std::string_view event_name);

// The event hub of one application: the window delivery plus the native
// listeners. The application handle owns one.
class EventBus {
 public:
  // Without a delivery (before the windows exist) events reach only native listeners.
  explicit EventBus(std::shared_ptr<EventDelivery> delivery = nullptr);
  EventBus(const EventBus&) = delete;
  EventBus& operator=(const EventBus&) = delete;

  void attach_delivery(std::shared_ptr<EventDelivery> delivery);

  ListenerId listen(std::string event_name, EventListener listener);
  void unlisten(ListenerId id);

  // The one emission routine. `window_label` empty: every window, then the
  // native listeners of the name; otherwise that window only. The name is
  // checked before anything is serialised; the payload is serialised once.
  Result<void> emit(const std::optional<std::string>& window_label, std::string_view event_name,
                    const PayloadSerializer& serialize_payload);
  // To every window and listener, as an event of `stream` whose every event
  // holds all of the one before: the windows may skip one that a newer one
  // replaces before they have shown it, and the payload is written only for
  // what is delivered (and for the native listeners, which hear every one).
  // The name is checked; the payload cannot fail. `grows`: the payload's field
  // whose text each event of the stream extends, as a rule (empty: none).
  Result<void> emit_replacing(std::string_view event_name, std::string_view stream, LazyPayload payload,
                              std::string_view grows = {});

 private:
  std::vector<EventListener> listeners_of(std::string_view event_name) const;
  std::shared_ptr<EventDelivery> current_delivery() const;

  mutable std::mutex mutex_;
  std::shared_ptr<EventDelivery> delivery_;
  std::map<std::string, std::vector<std::pair<ListenerId, EventListener>>, std::less<>> listeners_;
  ListenerId next_id_ = 1;
};

// To every window and listener, with a JSON value as payload.
Result<void> emit_event_json(EventBus& bus, std::string_view event_name, const nlohmann::json& payload);
// To every window and listener, with a text sent as a JSON string.
Result<void> emit_event_str(EventBus& bus, std::string_view event_name, std::string_view text);
// To every window and listener, with the payload null.
Result<void> emit_event_unit(EventBus& bus, std::string_view event_name);
// To one window only, with a text sent as a JSON string (empty text when there
// is nothing to send). The label is not checked.
Result<void> emit_event_to_window(EventBus& bus, std::string_view window_label, std::string_view event_name,
                                  std::string_view text);

}  // namespace orvane::core
