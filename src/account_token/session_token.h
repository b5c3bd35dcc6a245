#pragma once
// The login token of the running session: set by the start-up restore and
// by a login, emptied by logout and by a repair that replaced config.json.
// Empty means nobody is signed in. It lives only in memory and is never
// logged. Its mutex is held only to copy, set or empty it. Any thread.
//
// The start-up reads the stored token only once its windows and hotkey are
// up (a credential store that never answers must not hold them back): until
// that read has ended the session is "restoring", and a request made for the
// user waits for it (get_restored) instead of finding nobody signed in.
#include <boost/asio/awaitable.hpp>

#include <optional>
#include <string>
#include <string_view>

#include "config/state/shared_cells.h"
#include "core/result.h"
#include "core/runtime/awaitable_flag.h"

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

  // The start-up's read of the stored token begins, and ends (with a
  // session restored or not: a store that could not answer ends it too).
  void begin_restore() { restored_.store(false); }
  void end_restore() { restored_.store(true); }
  bool restoring() const { return !restored_.load(); }
  // The token once no start-up read is pending (at once when none is). A task's wait, aborted with it.
  boost::asio::awaitable<std::optional<std::string>> get_restored() const {
    co_await restored_.wait_set();
    co_return get();
  }

 private:
  config::Slot<std::string> token_;
  mutable core::runtime::AwaitableFlag restored_{true};
};

// A copy of the session's token, or "NOT_LOGGED_IN".
Result<std::string> current_auth_token(const SessionToken& session);
// The same once the start-up's read of the stored token has ended.
boost::asio::awaitable<Result<std::string>> restored_auth_token(const SessionToken& session);

}  // namespace orvane::account
