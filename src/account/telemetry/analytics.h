#pragma once
// Anonymous usage events: one signed POST of the event record to the
// analytics collector per event, sent once in the background; the windows
// learn the outcome from "analytics-success" or "analytics-failed". Nothing
// is queued or stored. Any thread; the work runs on the runtime.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "account/telemetry/telemetry_context.h"
#include "json/value.h"

namespace orvane::account {

// Looks the identity up and sends the event in a detached task.
void track_analytics_event(const TelemetryContext& context, std::string event_name,
                           std::optional<orvane::json::Value> extra = std::nullopt);

// The request body: compact JSON, every object's keys in ascending order.
std::string analytics_record_body(std::string_view event_name, std::string_view user_id,
                                  std::chrono::system_clock::time_point event_at, bool is_new_user,
                                  const std::optional<orvane::json::Value>& extra);

// HMAC-SHA256 under `key` of the timestamp followed by the body, 64 lower-case hex digits.
std::string sign_analytics_request(std::string_view timestamp, std::string_view body, std::string_view key);

}  // namespace orvane::account
