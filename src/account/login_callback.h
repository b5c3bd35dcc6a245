#pragma once
// The browser login's way back by deep link: the browser opens
// "app.kestova.desktop://auth/callback?state=…#access_token=…" (or "#error=…"),
// the page hands that link and the `state` it kept to the callback command,
// and the access token is exchanged for the login token. A callback link
// carries a token: it is never logged. Runtime workers.
#include <boost/asio/awaitable.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "account/account_context.h"
#include "account/login_records.h"
#include "core/result.h"
#include "net/url_parts.h"

namespace orvane::account {

// The login callbacks among a launch's arguments, in order: every text that
// starts with "app.kestova.desktop://auth/callback", byte for byte.
std::vector<std::string> filter_auth_callback_urls(const std::vector<std::string>& args);

// The first query pair named `state` (an empty value included); none without one.
std::optional<std::string> callback_query_state(const net::UrlParts& url);
// The first fragment pair named `key` whose value is not blank, untrimmed.
std::optional<std::string> callback_fragment_param(const net::UrlParts& url, std::string_view key);

// The access token of a callback link whose `state` is `expected_state`, or
// the failure text for the user.
Result<std::string> parse_login_callback_url(std::string_view callback_url, std::string_view expected_state);

// Checks the link, exchanges its access token and completes the login.
boost::asio::awaitable<Result<LoginResult>> login_with_supabase_callback(std::string callback_url,
                                                                         std::string expected_state,
                                                                         AccountContext context);

}  // namespace orvane::account
