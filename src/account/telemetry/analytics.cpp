#include "account/telemetry/analytics.h"

#include <fmt/format.h>

#include <utility>

#include "net/response_text.h"
#include "account/telemetry/app_identity.h"
#include "account/telemetry/telemetry_log.h"
#include "account/telemetry/telemetry_settings.h"
#include "core/digest.h"
#include "core/events.h"
#include "core/platform_info.h"
#include "core/runtime/blocking.h"
#include "core/runtime/runtime.h"
#include "core/runtime/time.h"
#include "core/time_format.h"
#include "core/version.h"
#include "json/read_write.h"
#include "log/log.h"
#include "net/http_client.h"

namespace orvane::account {

namespace analytics {

namespace asio = boost::asio;

// The whole exchange, connecting to the last byte.
constexpr auto kSendLimit = std::chrono::seconds(10);

void report(const TelemetryContext& context, const std::string& event_name, const Result<void>& outcome) {
  if (outcome) {
    log::debug(kTelemetryLogTarget, "Analytics event '{}' sent successfully", event_name);
    (void)core::emit_event_json(*context.events, "analytics-success", json::Value{{"event_name", event_name}});
    return;
  }
  log::debug(kTelemetryLogTarget, "Failed to send analytics event '{}': {}", event_name, outcome.error());
  (void)core::emit_event_json(*context.events, "analytics-failed",
                              json::Value{{"error", outcome.error()}, {"event_name", event_name}});
}

asio::awaitable<Result<void>> post_event(std::string event_name, std::string user_id, std::optional<json::Value> extra) {
  log::debug(kTelemetryLogTarget, "Sending analytics event: {}", event_name);
  const auto event_at = std::chrono::system_clock::now();
  auto check_new = [] { return is_new_user(); };
  const bool new_user = co_await core::runtime::spawn_blocking(std::move(check_new));
  const std::string body = analytics_record_body(event_name, user_id, event_at, new_user, extra);
  const std::string timestamp = std::to_string(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count());
  const TelemetrySettings settings = telemetry_settings();

  net::HttpClientOptions options;
  options.default_headers = {{"Accept", "*/*"}};
  options.timeout = kSendLimit;
  auto client = net::HttpClient::build(std::move(options));
  if (!client) co_return fail(std::move(client.error()));
  net::HttpRequest request;
  request.method = "POST";
  request.url = settings.analytics_url + "/events";
  request.headers = {{"Content-Type", "application/json"},
                     {"x-signature", sign_analytics_request(timestamp, body, settings.analytics_signing_key)},
                     {"x-timestamp", timestamp}};
  request.body = body;
  auto sent = co_await core::runtime::timeout(kSendLimit, (*client)->send(std::move(request)));
  if (!sent) co_return fail(fmt::format("operation timed out after {} s", kSendLimit.count()));
  if (!*sent) co_return fail(sent->error().message());
  const net::HttpResponse& response = **sent;
  const std::string status = fmt::format("{} {}", response.status, net::reason_phrase(response.status));
  if (!response.success()) {
    const std::string text = net::body_text(response);
    log::debug(kTelemetryLogTarget, "Analytics server returned error: {} - {}", status, text);
    co_return fail(fmt::format("Server error: {} - {}", status, text));
  }
  log::debug(kTelemetryLogTarget, "Analytics event sent successfully: {} (status: {})", event_name, status);
  co_return Result<void>{};
}

asio::awaitable<void> track(TelemetryContext context, std::string event_name, std::optional<json::Value> extra) {
  auto lookup = [] { return load_or_create_app_identity(); };
  std::optional<std::string> user_id = co_await core::runtime::spawn_blocking(std::move(lookup));
  if (!user_id) {
    log::debug(kTelemetryLogTarget, "Skip analytics event '{}' due to missing user_id", event_name);
    (void)core::emit_event_json(*context.events, "analytics-failed",
                                json::Value{{"error", "missing_user_id"}, {"event_name", event_name}});
    co_return;
  }
  const Result<void> outcome = co_await post_event(event_name, std::move(*user_id), std::move(extra));
  report(context, event_name, outcome);
}

}  // namespace analytics

void track_analytics_event(const TelemetryContext& context, std::string event_name, std::optional<json::Value> extra) {
  (void)context.runtime->spawn(analytics::track(context, std::move(event_name), std::move(extra)));
}

std::string analytics_record_body(std::string_view event_name, std::string_view user_id,
                                  std::chrono::system_clock::time_point event_at, bool is_new_user,
                                  const std::optional<json::Value>& extra) {
  const core::PlatformInfo& platform = core::platform_info();
  // A json::Value keeps its keys sorted at every level, extra's objects included.
  json::Value record = {{"app_version", kAppVersion},
                        {"arch", platform.arch},
                        {"cpu_brand", platform.cpu_brand},
                        {"event_at", core::format_rfc3339(event_at, core::SecondsFormat::millis, true)},
                        {"event_name", event_name},
                        {"is_new_user", is_new_user},
                        {"os", platform.os},
                        {"user_id", user_id}};
  if (extra) record["extra"] = *extra;
  return json::write_compact(record);
}

std::string sign_analytics_request(std::string_view timestamp, std::string_view body, std::string_view key) {
  std::string message(timestamp);
  message += body;
  return core::hmac_sha256_hex(key, message);
}

}  // namespace orvane::account
