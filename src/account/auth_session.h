#pragma once
// The session across restarts: the stored login token, the `auth` snapshot
// of config.json and the session's token are brought back to one of two
// states at start-up (logged in with all three, or logged out with none).
// Blocking (credential store, config.json): the start-up thread or the
// blocking pool.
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

// Removes the snapshot from the live configuration and from config.json; a
// failed save is logged and the live configuration loses it all the same.
void clear_stale_auth_snapshot(config::LiveConfig& live);

}  // namespace orvane::account
