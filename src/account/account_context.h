#pragma once
// What the session and login flows work on: the live configuration (its
// `auth` snapshot), the session's token, the credential store that keeps the
// token across restarts, and the telemetry's runtime and event bus: background
// requests (the logout revoke, the identity link) run on the runtime, and the
// bus tells the windows how the link's analytics event went. The store, the
// runtime and the bus outlive every task. Any thread.
#include <memory>

#include "account/telemetry/telemetry_context.h"
#include "account_token/session_token.h"
#include "config/store/live_config.h"
#include "platform/credential_store.h"

namespace orvane::account {

struct AccountContext {
  std::shared_ptr<config::LiveConfig> config;
  std::shared_ptr<SessionToken> session;
  platform::CredentialStore* credentials = nullptr;
  TelemetryContext telemetry;
};

}  // namespace orvane::account
