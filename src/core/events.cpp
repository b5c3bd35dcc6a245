#include "core/events.h"

#include <fmt/format.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/text.h"

namespace orvane::core {

namespace {

bool is_event_name_char(char32_t c) { return is_alphanumeric(c) || c == U'-' || c == U'/' || c == U':' || c == U'_'; }

Result<std::string> serialize_json(const nlohmann::json& value) {
  try {
    return value.dump();
  } catch (const nlohmann::json::exception& error) {
    return fail(error.what());
  }
}

PayloadSerializer text_payload(std::string_view text) {
  return [text] { return serialize_json(nlohmann::json(text)); };
}

}  // namespace

Result<void> check_event_name(std::string_view event_name) {
  const std::u32string chars = decode_chars(event_name);
  if (std::all_of(chars.begin(), chars.end(), is_event_name_char)) return {};
  return fail("only alphanumeric, '-', '/', ':', '_' permitted for event names: " + debug_quoted(event_name));
}

EventBus::EventBus(std::shared_ptr<EventDelivery> delivery) : delivery_(std::move(delivery)) {}

void EventBus::attach_delivery(std::shared_ptr<EventDelivery> delivery) {
  std::lock_guard lock(mutex_);
  delivery_ = std::move(delivery);
}

ListenerId EventBus::listen(std::string event_name, EventListener listener) {
  std::lock_guard lock(mutex_);
  const ListenerId id = next_id_++;
  listeners_[std::move(event_name)].emplace_back(id, std::move(listener));
  return id;
}

void EventBus::unlisten(ListenerId id) {
  std::lock_guard lock(mutex_);
  for (auto it = listeners_.begin(); it != listeners_.end(); ++it) {
    auto& entries = it->second;
    std::erase_if(entries, [id](const auto& entry) { return entry.first == id; });
    if (entries.empty()) {
      listeners_.erase(it);
      return;
    }
  }
}

std::vector<EventListener> EventBus::listeners_of(std::string_view event_name) const {
  std::lock_guard lock(mutex_);
  std::vector<EventListener> found;
  if (auto it = listeners_.find(event_name); it != listeners_.end()) {
    for (const auto& entry : it->second) found.push_back(entry.second);
  }
  return found;
}

std::shared_ptr<EventDelivery> EventBus::current_delivery() const {
  std::lock_guard lock(mutex_);
  return delivery_;
}

Result<void> EventBus::emit(const std::optional<std::string>& window_label, std::string_view event_name,
                            const PayloadSerializer& serialize_payload) {
  if (auto valid = check_event_name(event_name); !valid) return valid;
  const Result<std::string> payload = serialize_payload();
  if (!payload) return fail(payload.error());

  if (auto delivery = current_delivery()) {
    if (auto delivered = delivery->deliver(window_label, event_name, *payload); !delivered) return delivered;
  }
  if (window_label) return {};
  // Listeners run outside the lock so that they may emit or unsubscribe.
  for (const EventListener& listener : listeners_of(event_name)) listener(*payload);
  return {};
}

Result<void> EventBus::emit_replacing(std::string_view event_name, std::string_view stream, LazyPayload payload,
                                     std::string_view grows) {
  if (auto valid = check_event_name(event_name); !valid) return valid;
  const std::vector<EventListener> listeners = listeners_of(event_name);
  // Written here only when a native listener needs the text anyway.
  std::optional<std::string> text;
  if (!listeners.empty()) {
    text = payload();
    payload = [copy = *text] { return copy; };
  }
  if (auto delivery = current_delivery()) {
    if (auto delivered = delivery->deliver_replacing(std::nullopt, event_name, stream, grows, std::move(payload)); !delivered)
      return delivered;
  }
  for (const EventListener& listener : listeners) listener(*text);
  return {};
}

Result<void> emit_event_json(EventBus& bus, std::string_view event_name, const nlohmann::json& payload) {
  return bus.emit(std::nullopt, event_name, [&payload] { return serialize_json(payload); });
}

Result<void> emit_event_str(EventBus& bus, std::string_view event_name, std::string_view text) {
  return bus.emit(std::nullopt, event_name, text_payload(text));
}

Result<void> emit_event_unit(EventBus& bus, std::string_view event_name) {
  return bus.emit(std::nullopt, event_name, [] { return Result<std::string>("null"); });
}

Result<void> emit_event_to_window(EventBus& bus, std::string_view window_label, std::string_view event_name,
                                  std::string_view text) {
  return bus.emit(std::string(window_label), event_name, text_payload(text));
}

}  // namespace orvane::core
