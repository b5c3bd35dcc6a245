#include "account_token/session_token.h"

namespace orvane::account {

Result<std::string> current_auth_token(const SessionToken& session) {
  auto token = session.get();
  if (!token || token->empty()) return fail(std::string(kNotLoggedIn));
  return std::move(*token);
}

boost::asio::awaitable<Result<std::string>> restored_auth_token(const SessionToken& session) {
  auto token = co_await session.get_restored();
  if (!token || token->empty()) co_return fail(std::string(kNotLoggedIn));
  co_return std::move(*token);
}

}  // namespace orvane::account
