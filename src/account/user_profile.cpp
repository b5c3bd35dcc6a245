#include "account/user_profile.h"

#include <chrono>
#include <utility>

#include "account/account_request.h"
#include "account/log_target.h"
#include "account/login_records.h"
#include "net/response_text.h"
#include "log/log.h"

namespace orvane::account {

namespace user_profile {

constexpr std::string_view kNetworkFailed = "获取用户信息失败，请检查网络后重试";
constexpr std::string_view kTryLater = "获取用户信息失败，请稍后重试";
constexpr AccountRequestLog kProfileLog{.retry_name = "AuthUserProfile",
                                        .network_error = "[Auth] Profile fetch network error: ",
                                        .retry_network_error = "[Auth] Profile fetch retry network error: "};

}  // namespace user_profile

boost::asio::awaitable<Result<config::UserProfile>> fetch_auth_profile(std::string token) {
  using namespace user_profile;
  net::HttpRequest request;
  request.url = account_url("/auth/me");
  request.headers = {bearer_header(token)};
  request.timeout = std::chrono::seconds(15);
  auto response = co_await send_account_request(std::move(request), kProfileLog);
  if (!response) co_return fail(std::string(kNetworkFailed));
  if (response->status == 401) co_return fail(std::string(kAuthExpired));
  if (!response->success()) {
    log::warn(kLogTarget, "[Auth] Profile fetch failed: status={}, body={}", status_text(response->status),
              net::body_text(*response));
    co_return fail(std::string(kTryLater));
  }
  auto answer = json::read_text<UserMeResponse>(response->body);
  if (!answer) {
    log::warn(kLogTarget, "[Auth] Failed to parse profile response: {}", answer.error());
    co_return fail(std::string(kTryLater));
  }
  UserMeProfile& user = answer->user;
  log::info(kLogTarget, "[Auth] Fetched user profile: {}", user.id);
  co_return config::UserProfile{std::move(user.id), user.display_name.value_or(""), std::move(user.avatar_url)};
}

boost::asio::awaitable<Result<config::UserProfile>> fetch_user_profile(const SessionToken& session) {
  auto token = co_await restored_auth_token(session);
  if (!token) co_return fail(std::move(token.error()));
  co_return co_await fetch_auth_profile(std::move(*token));
}

}  // namespace orvane::account
