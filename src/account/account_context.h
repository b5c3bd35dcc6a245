#pragma once
// What the session and login flows work on: the live configuration (its
// `auth` snapshot), the session's token, the credential store that keeps the
// token across restarts, the runtime on which background requests (the
// logout revoke, the identity link) run and the event bus that tells the
// windows how the link's analytics event went. The store, the runtime and the
// bus outlive every task. Any thread.
#include <memory>

#include "account_token/session_token.h"
#include "config/store/live_config.h"
#include "platform/credential_store.h"

namespace orvane::core {
class EventBus;
namespace runtime {
class Runtime;
}
}  // namespace orvane::core

namespace orvane::account {

struct AccountContext {
  std::shared_ptr<config::LiveConfig> config;
  std::shared_ptr<SessionToken> session;
  platform::CredentialStore* credentials = nullptr;
  core::runtime::Runtime* runtime = nullptr;
  core::EventBus* events = nullptr;
};

}  // namespace orvane::account
