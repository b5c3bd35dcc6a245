#pragma once
// The session across restarts: the stored login token, the `auth` snapshot
// of config.json and the session's token are brought back to one of two
// states at start-up (logged in with all three, or logged out with none).
// Blocking (credential store, config.json): the start-up thread or the
// blocking pool.
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "account/account_context.h"

namespace orvane::account {

// Reconciles the stored token with the snapshot; sets the session's token
// and returns a copy when a session was restored. Never fails.
std::optional<std::string> restore_auth_session(const AccountContext& context);
// The same with the stored token already read (config::read_auth_token), so
// that the start-up can read it while it does something else.
std::optional<std::string> restore_auth_session(const AccountContext& context,
                                                platform::CredentialResult<std::optional<std::string>> stored);

// How often a start-up that found the store locked or unreachable asks it again.
inline constexpr std::chrono::seconds kStoreRetryInterval{60};

// After a start-up at which the store could not answer: asks it again every
// `interval` on the blocking pool, without a log line per attempt, and once
// it answers restores the session from that answer, unless a login has set a
// session meanwhile. `on_restored` gets the token of a restored session.
// Runs on context.runtime until then; the runtime's shutdown ends it.
void restore_auth_session_when_store_answers(const AccountContext& context, std::chrono::seconds interval,
                                             std::function<void(std::string)> on_restored);

// Removes the snapshot from the live configuration and from config.json; a
// failed save is logged and the live configuration loses it all the same.
void clear_stale_auth_snapshot(config::LiveConfig& live);

}  // namespace orvane::account
