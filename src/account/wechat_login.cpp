#include "account/wechat_login.h"

#include <chrono>
#include <utility>

#include "account/account_request.h"
#include "account/log_target.h"
#include "account/login_completion.h"
#include "net/response_text.h"
#include "account/user_profile.h"
#include "json/value.h"
#include "log/log.h"
#include "net/url_parts.h"

namespace orvane::account {

namespace wechat_login {

using namespace std::chrono_literals;

constexpr std::string_view kAuthorizeNetworkFailed = "获取授权链接失败，请检查网络后重试";
constexpr std::string_view kAuthorizeTryLater = "获取授权链接失败，请稍后重试";
constexpr std::string_view kPollNetworkFailed = "轮询登录状态失败，请检查网络后重试";
constexpr std::string_view kPollTryLater = "轮询登录状态失败，请稍后重试";
constexpr std::string_view kLoginNetworkFailed = "登录失败，请检查网络后重试";

constexpr AccountRequestLog kAuthorizeLog{.retry_name = "WechatAuthorize",
                                          .network_error = "[Auth] Authorize URL network error: ",
                                          .retry_network_error = "[Auth] Authorize URL retry network error: "};
constexpr AccountRequestLog kPollLog{.retry_name = "WechatPoll",
                                     .network_error = "[Auth] Login poll network error: ",
                                     .retry_network_error = "[Auth] Login poll retry network error: "};
constexpr AccountRequestLog kExchangeLog{.retry_name = "AuthExchange",
                                         .network_error = "[Auth] Token exchange network error: ",
                                         .retry_network_error = "[Auth] Token exchange retry network error: "};

}  // namespace wechat_login

boost::asio::awaitable<Result<WechatAuthorizeResult>> wechat_get_authorize_url() {
  using namespace wechat_login;
  log::info(kLogTarget, "[Auth] Requesting WeChat authorize URL");
  net::HttpRequest request;
  request.url = account_url("/auth/wechat/authorize?type=pc&format=json");
  request.headers = {{"Accept", "application/json"}};
  request.timeout = 15s;
  auto response = co_await send_account_request(std::move(request), kAuthorizeLog);
  if (!response) co_return fail(std::string(kAuthorizeNetworkFailed));
  if (!response->success()) {
    log::warn(kLogTarget, "[Auth] Authorize URL request failed: status={}, body={}", status_text(response->status),
              net::body_text(*response));
    co_return fail(std::string(kAuthorizeTryLater));
  }
  auto answer = json::read_text<WechatAuthorizeResult>(response->body);
  if (!answer) {
    log::warn(kLogTarget, "[Auth] Failed to parse authorize URL response: {}", answer.error());
    co_return fail(std::string(kAuthorizeTryLater));
  }
  log::info(kLogTarget, "[Auth] WeChat authorize URL obtained");
  co_return std::move(*answer);
}

boost::asio::awaitable<Result<WechatPollResult>> wechat_poll_login(std::string state) {
  using namespace wechat_login;
  net::HttpRequest request;
  // Encoded, so that "&", "#" or a line break in the state cannot change the request.
  request.url = account_url("/auth/wechat/poll?" + net::form_urlencode({{"state", std::move(state)}}));
  request.timeout = 10s;
  auto response = co_await send_account_request(std::move(request), kPollLog);
  if (!response) co_return fail(std::string(kPollNetworkFailed));
  auto answer = json::read_text<WechatPollResult>(response->body);
  if (!answer) {
    log::warn(kLogTarget, "[Auth] Failed to parse poll result: HTTP {}, error: {}", status_text(response->status),
              answer.error());
    co_return fail(std::string(kPollTryLater));
  }
  log::trace(kLogTarget, "[Auth] Poll status: {}", answer->status);
  co_return std::move(*answer);
}

boost::asio::awaitable<Result<LoginResult>> login_with_wechat_code(std::string code, AccountContext context) {
  using namespace wechat_login;
  log::info(kLogTarget, "[Auth] Exchanging auth code for token");
  net::HttpRequest request;
  request.method = "POST";
  request.url = account_url("/auth/wechat/exchange");
  request.headers = {{"Content-Type", "application/json"}};
  request.body = json::write_compact(json::Value{{"code", std::move(code)}});
  request.timeout = 15s;
  auto response = co_await send_account_request(std::move(request), kExchangeLog);
  if (!response) co_return fail(std::string(kLoginNetworkFailed));
  if (!response->success()) {
    log::warn(kLogTarget, "[Auth] Token exchange failed: status={}, body={}", status_text(response->status),
              net::body_text(*response));
    co_return fail(std::string(kLoginTryLater));
  }
  auto answer = json::read_text<WechatExchangeResult>(response->body);
  if (!answer) {
    log::warn(kLogTarget, "[Auth] Failed to parse token response: {}", answer.error());
    co_return fail(std::string(kLoginTryLater));
  }
  log::info(kLogTarget, "[Auth] Token obtained for user: {}", answer->user.id);
  auto profile = co_await fetch_auth_profile(answer->token);
  if (!profile) co_return fail(std::move(profile.error()));
  std::string source = "desktop_login";
  co_return co_await finish_login(std::move(answer->token), std::move(*profile), std::move(context), std::move(source));
}

}  // namespace orvane::account
