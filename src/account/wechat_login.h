#pragma once
// Signing in by scanning a WeChat QR code. The account service runs the
// WeChat side: it issues the page and the attempt's `state`, answers polls,
// and hands out a one-time `code` that is exchanged for the login token. The
// caller drives the attempt; nothing is kept between calls. Runtime workers.
#include <boost/asio/awaitable.hpp>

#include <string>

#include "account/account_context.h"
#include "account/login_records.h"
#include "core/result.h"

namespace orvane::account {

boost::asio::awaitable<Result<WechatAuthorizeResult>> wechat_get_authorize_url();

// The service's poll record, whatever the answer's status.
boost::asio::awaitable<Result<WechatPollResult>> wechat_poll_login(std::string state);

// Exchanges `code`, fetches the profile and completes the login.
boost::asio::awaitable<Result<LoginResult>> login_with_wechat_code(std::string code, AccountContext context);

}  // namespace orvane::account
