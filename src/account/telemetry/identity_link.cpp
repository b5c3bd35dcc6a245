#include "account/telemetry/identity_link.h"

#include <chrono>
#include <utility>

#include "account/account_request.h"
#include "account/log_target.h"
#include "account/telemetry/analytics.h"
#include "account/telemetry/app_identity.h"
#include "account/account_service.h"
#include "core/platform_info.h"
#include "core/runtime/blocking.h"
#include "core/runtime/runtime.h"
#include "core/text.h"
#include "core/version.h"
#include "json/read_write.h"
#include "log/log.h"

namespace orvane::account {

namespace identity_link {

constexpr AccountRequestLog kLinkLog{.retry_name = "AuthIdentityLink", .network_error = {}, .retry_network_error = {}};

// The failure text of a link, or nothing when the service took it.
boost::asio::awaitable<Result<void>> send_link(std::string token, std::string user_id, std::string source) {
  net::HttpRequest request;
  request.method = "POST";
  request.url = account_url("/v1/identity/link");
  request.headers = {bearer_header(token), {"Content-Type", "application/json"}};
  request.body = json::write_compact(json::Value{{"anonymous_user_id", std::move(user_id)},
                                                 {"app_version", kAppVersion},
                                                 {"platform", core::platform_info().platform},
                                                 {"source", std::move(source)}});
  request.timeout = std::chrono::seconds(15);
  auto response = co_await send_account_request_stream(std::move(request), kLinkLog);
  if (!response) co_return fail("network error: " + account_error_text(response.error()));
  const auto status = response->head().status;  // the body is not read
  if (status < 200 || status > 299) co_return fail("HTTP " + status_text(status));
  co_return Result<void>{};
}

}  // namespace identity_link

boost::asio::awaitable<void> link_anonymous_identity(TelemetryContext context, std::string token, std::string source) {
  if (core::is_blank(account_service().base_url)) {
    log::trace(kLogTarget, "[Auth] Identity link skipped");
    co_return;
  }
  auto lookup = [] { return load_or_create_app_identity(); };
  std::optional<std::string> user_id = co_await core::runtime::spawn_blocking(std::move(lookup));
  if (!user_id) {
    log::warn(kLogTarget, "[Auth] Identity link failed: missing anonymous user id");
    co_return;
  }
  const Result<void> linked = co_await identity_link::send_link(std::move(token), std::move(*user_id), source);
  if (!linked) {
    log::warn(kLogTarget, "[Auth] Identity link failed: {}", linked.error());
    co_return;
  }
  log::info(kLogTarget, "[Auth] Identity linked successfully");
  track_analytics_event(context, "account_linked",
                        json::Value{{"has_backend_user", true}, {"link_result", "success"}, {"source", std::move(source)}});
}

void start_identity_link(const TelemetryContext& context, std::string token, std::string source) {
  (void)context.runtime->spawn(link_anonymous_identity(context, std::move(token), std::move(source)));
}

}  // namespace orvane::account
