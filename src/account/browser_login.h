#pragma once
// Signing in with Google in the system browser, the hand-off way: the start
// gives the page to open with the attempt's `state`, the caller polls with
// that `state` until the attempt completes, and the one-time `code` is
// exchanged for the login token. Offered only by a build with a browser
// login page; the poll and the exchange work whenever they are called.
// Nothing is kept between calls. Runtime workers.
#include <boost/asio/awaitable.hpp>

#include <string>
#include <string_view>

#include "account/account_context.h"
#include "account/login_records.h"
#include "core/result.h"

namespace orvane::account {

// The failure of a browser login whose service is not to be had.
inline constexpr std::string_view kGoogleUnavailable = "Google 登录暂不可用，请稍后重试";

// `url` is the page to open in the browser, `state` the attempt's.
boost::asio::awaitable<Result<WechatAuthorizeResult>> google_get_authorize_url();

// The service's poll record; a 404 or 410 answer is a record too.
boost::asio::awaitable<Result<WechatPollResult>> google_poll_login(std::string state);

// Exchanges the hand-off `code` and completes the login.
boost::asio::awaitable<Result<LoginResult>> login_with_supabase_auth_code(std::string code, AccountContext context);

// `page` with the query pair `state` added after its own pairs (form-encoded),
// its fragment kept at the end; "无效的登录回调配置" when `page` is not an absolute URL.
Result<std::string> build_browser_login_url(std::string_view page, std::string_view state);
// The poll address for `state` on the account service.
Result<std::string> build_desktop_poll_url(std::string_view state);

}  // namespace orvane::account
