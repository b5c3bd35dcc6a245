/*
 * Completes a browser login that comes back as a deep link. One function picks such links out of
 * the launch arguments; login_with_supabase_callback then has the chosen link checked, posts its
 * access token to the account service and hands the resulting token and user to finish_login. The
 * `state` is looked for in the link's query, the error and the access token in its fragment.
 * Nothing is sent unless all the checks on the link pass.
 */
#include "account/login_callback.h"

#include <array>
#include <chrono>
#include <utility>

#include "account/account_request.h"
#include "account/browser_login.h"
#include "account/log_target.h"
#include "account/login_completion.h"
#include "net/response_text.h"
#include "core/text.h"
#include "json/value.h"
#include "log/log.h"
#include "platform/app_identity.h"

namespace orvane::account {

namespace login_callback {

constexpr std::string_view kInvalidCallback = "无效的登录回调";
constexpr std::string_view kStateMismatch = "登录状态校验失败，请重新登录";
constexpr std::string_view kBrowserFailed = "Google 登录失败，请重试";
constexpr std::string_view kNoAccessToken = "Google 登录回调缺少授权信息，请重试";
constexpr std::string_view kNetworkFailed = "登录失败，请检查网络后重试";
constexpr std::string_view kTokenExpired = "Google 登录已过期，请重新登录";

// A retry name is set here, unlike in browser_login.cpp, where it stays empty for requests that
// are not retried.
constexpr AccountRequestLog kExchangeLog{.retry_name = "SupabaseAuthExchange",
                                         .network_error = "[Auth] Supabase token exchange network error: ",
                                         .retry_network_error = "[Auth] Supabase token exchange retry network error: "};

struct ErrorCodeMessage {
  std::string_view code;
  std::string_view message;
};

// The refusals with a message of their own; every other code tries later.
constexpr std::array<ErrorCodeMessage, 4> kErrorMessages{{
    {"invalid_token", kTokenExpired},
    {"invalid_response", kTokenExpired},
    {"auth_provider_not_enabled", kGoogleUnavailable},
    {"supabase_auth_not_configured", kGoogleUnavailable},
}};

// Codes are compared exactly. An empty code, as api_error_code gives for an unreadable body,
// matches no row and ends in kLoginTryLater.
std::string_view refusal_message(std::string_view error_code) {
  for (const auto& entry : kErrorMessages) {
    if (entry.code == error_code) return entry.message;
  }
  return kLoginTryLater;
}

}  // namespace login_callback

std::vector<std::string> filter_auth_callback_urls(const std::vector<std::string>& args) {
  std::vector<std::string> links;
  for (const std::string& arg : args) {
    // Only the beginning is compared, so a link whose path goes on, such as `/callbackX`, is kept
    // too; parse_login_callback_url refuses it by its exact path.
    if (arg.starts_with(platform::kLoginCallbackPrefix)) links.push_back(arg);
  }
  return links;
}

std::optional<std::string> callback_query_state(const net::UrlParts& url) {
  if (!url.query) return std::nullopt;
  for (auto& [name, value] : net::form_urldecode(*url.query)) {
    // The first `state` decides even when it is empty: `state=&state=abc` gives an empty value,
    // which parse_login_callback_url then refuses.
    if (name == "state") return std::move(value);
  }
  return std::nullopt;
}

std::optional<std::string> callback_fragment_param(const net::UrlParts& url, std::string_view key) {
  if (!url.fragment) return std::nullopt;
  for (auto& [name, value] : net::form_urldecode(*url.fragment)) {
    // Unlike the `state` lookup, blank values are passed over: `access_token=&access_token=t1`
    // gives `t1`. An `error=` without a value therefore does not count as an error.
    if (name == key && !core::is_blank(value)) return std::move(value);
  }
  return std::nullopt;
}

Result<std::string> parse_login_callback_url(std::string_view callback_url, std::string_view expected_state) {
  using namespace login_callback;
  auto url = net::parse_url_parts(callback_url);
  // What follows the `//` is the host, so `auth` is compared as the host and only `/callback` as
  // the path.
  if (!url || url->scheme != platform::kLoginCallbackScheme || url->host != "auth" || url->path != "/callback") {
    return fail(std::string(kInvalidCallback));
  }
  const auto state = callback_query_state(*url);
  // Emptiness is tested on its own because an empty expected_state would otherwise match a link
  // with an empty `state`. This check also comes before the error check, so an error link from
  // another attempt is reported as a mismatch and not as this attempt's failure.
  if (!state || state->empty() || *state != expected_state) return fail(std::string(kStateMismatch));
  if (const auto error = callback_fragment_param(*url, "error")) {
    log::warn(kLogTarget, "[Auth] Supabase OAuth callback returned error: {}", *error);
    return fail(std::string(kBrowserFailed));
  }
  auto token = callback_fragment_param(*url, "access_token");
  if (!token) return fail(std::string(kNoAccessToken));
  return std::move(*token);
}

boost::asio::awaitable<Result<LoginResult>> login_with_supabase_callback(std::string callback_url,
                                                                         std::string expected_state,
                                                                         AccountContext context) {
  using namespace login_callback;
  auto access_token = parse_login_callback_url(callback_url, expected_state);
  // The failure text from the parse goes to the user unchanged.
  if (!access_token) co_return fail(std::move(access_token.error()));
  log::info(kLogTarget, "[Auth] Exchanging Supabase token for backend session");
  net::HttpRequest request;
  request.method = "POST";
  request.url = account_url("/v1/auth/supabase/exchange");
  request.headers = {{"Content-Type", "application/json"}};
  request.body = json::write_compact(json::Value{{"accessToken", std::move(*access_token)}});
  request.timeout = std::chrono::seconds(15);
  auto response = co_await send_account_request(std::move(request), kExchangeLog);
  if (!response) co_return fail(std::string(kNetworkFailed));
  if (!response->success()) {
    const std::string error_code = api_error_code(net::body_text(*response));
    log::warn(kLogTarget, "[Auth] Supabase token exchange failed: status={}, error_code={}",
              status_text(response->status), error_code);
    // A refused exchange keeps its reason only as one of the fixed texts; the code itself goes to
    // the log, the rest of the body does not.
    co_return fail(std::string(refusal_message(error_code)));
  }
  auto exchanged = json::read_text<SupabaseExchangeResult>(response->body);
  if (!exchanged) {
    log::warn(kLogTarget, "[Auth] Failed to parse Supabase exchange response: {}", exchanged.error());
    co_return fail(std::string(kLoginTryLater));
  }
  config::UserProfile user = to_user_profile(std::move(exchanged->user));
  std::string source = "desktop_login_google";
  co_return co_await finish_login(std::move(exchanged->token), std::move(user), std::move(context), std::move(source));
}

}  // namespace orvane::account
