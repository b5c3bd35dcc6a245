/*
 * Drives a Google login through the system browser with three separate requests to the account
 * service: start, poll and exchange. The `state` from the start answer goes into the page address
 * and back to the caller, who passes it to the poll; the exchange turns a code into a token and a
 * user, which finish_login stores. Nothing is kept here from one call to the next, so the caller
 * has to carry `state` and the code. Users get fixed texts on failure, while the status or the
 * parse error goes to the log.
 */
#include "account/browser_login.h"

#include <chrono>
#include <utility>

#include "account/account_request.h"
#include "account/log_target.h"
#include "account/login_completion.h"
#include "net/response_text.h"
#include "account/account_service.h"
#include "core/text.h"
#include "json/value.h"
#include "log/log.h"
#include "net/url_parts.h"

namespace orvane::account {

namespace browser_login {

using namespace std::chrono_literals;

constexpr std::string_view kOtherEdition = "Google 登录仅支持 Kestova 海外版";
constexpr std::string_view kBadPage = "无效的登录回调配置";
constexpr std::string_view kNetworkFailed = "登录失败，请检查网络后重试";
constexpr std::string_view kCodeExpired = "Google 登录已过期，请重新登录";

// None of the three requests is retried.
constexpr AccountRequestLog kStartLog{.retry_name = {},
                                      .network_error = "[Auth] Supabase desktop login start network error: ",
                                      .retry_network_error = {}};
constexpr AccountRequestLog kPollLog{.retry_name = {},
                                     .network_error = "[Auth] Supabase desktop login poll network error: ",
                                     .retry_network_error = {}};
constexpr AccountRequestLog kExchangeLog{.retry_name = {},
                                         .network_error = "[Auth] Supabase desktop code exchange network error: ",
                                         .retry_network_error = {}};

// The body of a 404 or 410 is parsed as a poll record just like that of a 2xx. So 410 goes on to
// the parse, while 500 ends at once in kLoginTryLater.
bool poll_answer_is_record(std::uint16_t status) { return (status >= 200 && status <= 299) || status == 404 || status == 410; }

}  // namespace browser_login

Result<std::string> build_browser_login_url(std::string_view page, std::string_view state) {
  auto parts = net::parse_url_parts(page);
  if (!parts) return fail(std::string(browser_login::kBadPage));
  std::string query = parts->query.value_or("");
  // The separator is added only after an existing query: with the state `abc`, a page query of
  // `lang=en` becomes `lang=en&state=abc`, and a page without one gets just `state=abc`.
  if (!query.empty()) query += '&';
  query += net::form_urlencode({{"state", std::string(state)}});
  auto built = net::with_url_query(page, query);
  if (!built) return fail(std::string(browser_login::kBadPage));
  return std::move(*built);
}

// Form-encoding keeps a `&` or `=` inside the state part of its value; unencoded, it would read as
// the start of another pair or value.
Result<std::string> build_desktop_poll_url(std::string_view state) {
  auto built = net::with_url_query(account_url("/v1/auth/supabase/desktop/poll"),
                                   net::form_urlencode({{"state", std::string(state)}}));
  if (!built) return fail(std::string(kGoogleUnavailable));
  return std::move(*built);
}

boost::asio::awaitable<Result<WechatAuthorizeResult>> google_get_authorize_url() {
  using namespace browser_login;
  const std::string page = account_service().browser_login_page_url;
  // Checked before any request goes out, so a build without a login page never starts an attempt
  // at the service.
  if (core::is_blank(page)) co_return fail(std::string(kOtherEdition));
  log::info(kLogTarget, "[Auth] Starting Supabase desktop browser login");
  net::HttpRequest request;
  request.method = "POST";
  request.url = account_url("/v1/auth/supabase/desktop/start");
  request.headers = {{"Content-Type", "application/json"}};
  request.timeout = 15s;
  // Asked for as a stream so that the status can be judged from the head first; only a 2xx answer
  // goes on to read_all.
  auto answer = co_await send_account_request_stream(std::move(request), kStartLog);
  if (!answer) co_return fail(std::string(kNetworkFailed));
  if (const auto status = answer->head().status; status < 200 || status > 299) {
    log::warn(kLogTarget, "[Auth] Supabase desktop login start failed: status={}", status_text(status));
    co_return fail(std::string(kGoogleUnavailable));  // the body is not read
  }
  auto body = co_await answer->read_all();
  // A body that could not be read and a body that could not be parsed are folded into one result,
  // so both take the same failure branch below.
  auto started = body ? json::read_text<GoogleDesktopStartResult>(*body)
                      : Result<GoogleDesktopStartResult>(fail(account_error_text(body.error())));
  if (!started) {
    log::warn(kLogTarget, "[Auth] Failed to parse Supabase desktop start response: {}", started.error());
    co_return fail(std::string(kLoginTryLater));
  }
  // A page that cannot be parsed as an address shows up only here, so kBadPage comes after a start
  // request that succeeded.
  auto url = build_browser_login_url(page, started->state);
  if (!url) co_return fail(std::move(url.error()));
  log::info(kLogTarget, "[Auth] Google browser login URL prepared");
  // `state` is moved out only now, because building the address above still had to read it.
  co_return WechatAuthorizeResult{std::move(*url), std::move(started->state)};
}

// Sends one request and returns its record; waiting between polls and deciding when to stop are
// left to the caller.
boost::asio::awaitable<Result<WechatPollResult>> google_poll_login(std::string state) {
  using namespace browser_login;
  auto url = build_desktop_poll_url(state);
  if (!url) co_return fail(std::move(url.error()));
  net::HttpRequest request;
  request.url = std::move(*url);
  request.timeout = 10s;
  auto response = co_await send_account_request(std::move(request), kPollLog);
  if (!response) co_return fail(std::string(kNetworkFailed));
  const std::string text = net::body_text(*response);
  if (!poll_answer_is_record(response->status)) {
    log::warn(kLogTarget, "[Auth] Supabase desktop login poll failed: status={}, body={}", status_text(response->status),
              text);
    co_return fail(std::string(kLoginTryLater));
  }
  // The status check does not vouch for the body: a 404 with an HTML page, for example, passes it,
  // fails here and gives kLoginTryLater.
  auto record = json::read_text<WechatPollResult>(text);
  if (!record) {
    log::warn(kLogTarget, "[Auth] Failed to parse Supabase desktop poll result: {}", record.error());
    co_return fail(std::string(kLoginTryLater));
  }
  co_return std::move(*record);
}

// The code and the context are taken by value because both are used across suspension points, when
// a caller's own objects might be gone.
boost::asio::awaitable<Result<LoginResult>> login_with_supabase_auth_code(std::string code, AccountContext context) {
  using namespace browser_login;
  log::info(kLogTarget, "[Auth] Exchanging Supabase desktop auth code for backend session");
  net::HttpRequest request;
  request.method = "POST";
  request.url = account_url("/v1/auth/supabase/desktop/exchange");
  request.headers = {{"Content-Type", "application/json"}};
  request.body = json::write_compact(json::Value{{"code", std::move(code)}});
  request.timeout = 15s;
  auto response = co_await send_account_request(std::move(request), kExchangeLog);
  if (!response) co_return fail(std::string(kNetworkFailed));
  if (!response->success()) {
    const std::string error_code = api_error_code(net::body_text(*response));
    log::warn(kLogTarget, "[Auth] Supabase desktop code exchange failed: status={}, error_code={}",
              status_text(response->status), error_code);
    // Only `invalid_code` tells the user that the login has expired. A body that is not a readable
    // error record gives an empty code and so falls to kLoginTryLater.
    co_return fail(std::string(error_code == "invalid_code" ? kCodeExpired : kLoginTryLater));
  }
  auto exchanged = json::read_text<SupabaseExchangeResult>(response->body);
  if (!exchanged) {
    log::warn(kLogTarget, "[Auth] Failed to parse Supabase desktop exchange response: {}", exchanged.error());
    co_return fail(std::string(kLoginTryLater));
  }
  config::UserProfile user = to_user_profile(std::move(exchanged->user));
  // This tag differs from `desktop_login_google` of the deep-link flow, which keeps the two ways
  // of logging in apart for the identity link.
  std::string source = "desktop_login_google_browser_handoff";
  co_return co_await finish_login(std::move(exchanged->token), std::move(user), std::move(context), std::move(source));
}

}  // namespace orvane::account
