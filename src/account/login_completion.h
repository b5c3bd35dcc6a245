#pragma once
// The end of every login and the logout. A login stores the token in the
// session and the credential store and the user in config.json's `auth`;
// logout clears all three and asks the account service, in the background,
// to end the session. Runtime workers; blocking steps go to the blocking pool.
#include <boost/asio/awaitable.hpp>

#include <string>

#include "account/account_context.h"
#include "account/login_records.h"
#include "core/result.h"

namespace orvane::account {

// The only failure text of the login completion.
inline constexpr std::string_view kLoginTryLater = "登录失败，请稍后重试";

// `user` as the account service gave it (`id` and `displayName` set).
// `source`: the login flow's tag ("desktop_login", ...), handed on to the
// identity link that a saved login starts.
boost::asio::awaitable<Result<LoginResult>> finish_login(std::string token, config::UserProfile user,
                                                         AccountContext context, std::string source);

// Always succeeds; the revoke of the session's token is left running.
boost::asio::awaitable<void> logout(AccountContext context);

// POST "/auth/logout" with `token`, bounded by 5 s up to the answer's head;
// the outcome is only logged.
boost::asio::awaitable<void> revoke_server_session(std::string token);

}  // namespace orvane::account
