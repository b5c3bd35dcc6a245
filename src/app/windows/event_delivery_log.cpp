#include "app/windows/event_delivery_log.h"

#include <array>
#include <nlohmann/json.hpp>
#include <string>

#include "app/log_target.h"
#include "log/log.h"

namespace orvane::app::windows {

namespace event_delivery_log {

struct StatusField {
  std::string_view name;
  std::string_view pointer;  // JSON pointer into the payload; empty: the payload is the status
};

struct LoggedEvent {
  std::string_view event;
  std::array<StatusField, 3> fields;  // unused entries have no name
  log::Level level = log::Level::debug;
};

// Only fields that hold a status word; texts, paths and arguments stay out of the log.
// Events not listed log their name and window at debug.
constexpr std::array<LoggedEvent, 5> kLoggedEvents = {{
    {"recording-status-changed", {{{"status", ""}}}},
    {"transcription-added", {{{"status", "/status"}}}},
    {"transcription-updated", {{{"status", "/status"}, {"text_delivery", "/output_summary/text_delivery"}}}},
    {"agent-event", {{{"type", "/type"}, {"profile", "/profile"}, {"status", "/status"}}}},
    // Twenty a second while recording: only a trace would want each one.
    {"real-time-volume", {}, log::Level::trace},
}};

const LoggedEvent* find_logged_event(std::string_view event_name) {
  for (const LoggedEvent& entry : kLoggedEvents)
    if (entry.event == event_name) return &entry;
  return nullptr;
}

// ": status=processing, text_delivery=paste_triggered", or nothing when the event has no status fields.
std::string status_fields(const LoggedEvent* logged, std::string_view payload_json) {
  if (!logged || logged->fields.front().name.empty()) return {};
  const nlohmann::json payload = nlohmann::json::parse(payload_json, nullptr, false);
  if (payload.is_discarded()) return {};
  std::string fields;
  for (const StatusField& field : logged->fields) {
    if (field.name.empty()) continue;
    const nlohmann::json::json_pointer pointer{std::string(field.pointer)};
    if (!payload.contains(pointer)) continue;
    const nlohmann::json& value = payload.at(pointer);
    if (!value.is_string()) continue;
    fields += fmt::format("{}{}={}", fields.empty() ? ": " : ", ", field.name, value.get_ref<const std::string&>());
  }
  return fields;
}

}  // namespace event_delivery_log

Result<void> LoggedEventDelivery::deliver(const std::optional<std::string>& window_label, std::string_view event_name,
                                          std::string_view payload_json) {
  auto delivered = windows_->deliver(window_label, event_name, payload_json);
  if (delivered) log_delivered(window_label, event_name, payload_json);
  return delivered;
}

Result<void> LoggedEventDelivery::deliver_replacing(const std::optional<std::string>& window_label,
                                                    std::string_view event_name, std::string_view stream,
                                                    std::string_view grows, core::LazyPayload payload) {
  auto delivered = windows_->deliver_replacing(window_label, event_name, stream, grows, std::move(payload));
  if (delivered) log_delivered(window_label, event_name, {});
  return delivered;
}

void LoggedEventDelivery::log_delivered(const std::optional<std::string>& window_label, std::string_view event_name,
                                        std::string_view payload_json) const {
  const auto* logged = event_delivery_log::find_logged_event(event_name);
  const log::Level level = logged ? logged->level : log::Level::debug;
  if (log::enabled(level, kLogTarget)) {
    const bool to_all = !window_label || window_label->empty();
    log::emit(level, kLogTarget, "[Events] Delivered {} to {}{}", event_name, to_all ? "every window" : *window_label,
              event_delivery_log::status_fields(logged, payload_json));
  }
}

}  // namespace orvane::app::windows
