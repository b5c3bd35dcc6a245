#pragma once
// The login token of the running session: set by the start-up restore and
// by a login, emptied by logout and by a repair that replaced config.json.
// Empty means nobody is signed in. It lives only in memory and is never
// logged. Its mutex is held only to copy, set or empty it. Any thread.
#include <optional>
#include <string>
#include <string_view>

#include "config/state/shared_cells.h"
#include "core/result.h"

namespace orvane::account {

// The failure text of every request made for the user while nobody is signed in.
inline constexpr std::string_view kNotLoggedIn = "NOT_LOGGED_IN";

class SessionToken {
 public:
  std::optional<std::string> get() const { return token_.get(); }
  bool has_value() const { return token_.has_value(); }
  // Replaces whatever token the session held.
  void put(std::string token) { token_.put(std::move(token)); }
  // Puts `token` in and hands back what the session held before.
  std::optional<std::string> exchange_for(std::string token) { return token_.exchange(std::move(token)); }
  void clear() { token_.clear(); }

 private:
  config::Slot<std::string> token_;
};

// A copy of the session's token, or "NOT_LOGGED_IN".
Result<std::string> current_auth_token(const SessionToken& session);

}  // namespace orvane::account
