#pragma once
// Who the signed-in user is: GET "/auth/me" with a login token. Nothing is
// stored. Runtime workers.
#include <boost/asio/awaitable.hpp>

#include <string>

#include "account_token/session_token.h"
#include "config/sections/auth_state.h"
#include "core/result.h"

namespace orvane::account {

// The failure text of a token the account service no longer accepts.
inline constexpr std::string_view kAuthExpired = "AUTH_EXPIRED";

// The profile with `id` and `displayName` set (empty when the service has
// none), or the failure text for the user.
boost::asio::awaitable<Result<config::UserProfile>> fetch_auth_profile(std::string token);

// The same with the session's token; "NOT_LOGGED_IN" without one.
boost::asio::awaitable<Result<config::UserProfile>> fetch_user_profile(const SessionToken& session);

}  // namespace orvane::account
