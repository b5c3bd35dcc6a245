/*
 * Carries a login into the session, the credential store and the configuration, and takes it out
 * of all three at logout. finish_login sets the session first, lets the blocking pool write the
 * other two, and starts the identity link only once the configuration is saved. Revoking a token
 * at the service is spawned on the runtime, so neither login nor logout waits for that answer.
 */
#include "account/login_completion.h"

#include <chrono>
#include <utility>

#include "account/account_request.h"
#include "account/log_target.h"
#include "account/telemetry/identity_link.h"
#include "config/secure_storage/token_store.h"
#include "config/store/config_transactions.h"
#include "core/runtime/blocking.h"
#include "core/runtime/runtime.h"
#include "core/runtime/time.h"
#include "log/log.h"

namespace orvane::account {

namespace login_completion {

constexpr auto kRevokeLimit = std::chrono::seconds(5);

// The revoke owns its copy of the token, since the session may have dropped or replaced it by the
// time the request runs.
void start_revoke(const AccountContext& context, std::string token) {
  (void)context.telemetry.runtime->spawn(revoke_server_session(std::move(token)));
}

// Stores the token and the snapshot; on a failed save the session ends.
Result<void> persist_login(const AccountContext& context, const std::string& token, const config::UserProfile& user) {
  // A store that refuses the token does not fail the login, which then lasts for this run; a later
  // start that finds the snapshot without a token clears it.
  if (auto stored = config::store_auth_token(*context.credentials, token); !stored) {
    log::warn(kLogTarget, "[Auth] Keychain store failed (session-only): {}", stored.error());
  }
  // The three fields are listed by hand, so a field added to UserProfile is not saved until it is
  // added here.
  config::AuthState snapshot{config::UserProfile{user.id, user.display_name, user.avatar_url}};
  if (auto saved = config::save_login_auth_state(*context.config, "auth.login_backend", std::move(snapshot)); !saved) {
    // Takes back the session and the stored token, so that no token outlives a login that the
    // caller is told has failed.
    context.session->clear();
    config::delete_auth_token(*context.credentials);
    log::warn(kLogTarget, "[Auth] Failed to save config after login: {}", saved.error());
    return fail(std::string(kLoginTryLater));
  }
  return {};
}

void persist_logout(const AccountContext& context) {
  // The token goes first: should the save below fail, the next start can find a snapshot without a
  // token and clear it.
  config::delete_auth_token(*context.credentials);
  context.session->clear();
  if (auto saved = config::save_logout_auth_state(*context.config, "auth.logout_backend"); !saved) {
    log::warn(kLogTarget, "[Auth] Failed to persist logout config: {}", saved.error());
    context.config->with([](config::AppConfig& config) { config.auth.reset(); });
  }
}

}  // namespace login_completion

boost::asio::awaitable<Result<LoginResult>> finish_login(std::string token, config::UserProfile user,
                                                         AccountContext context, std::string source) {
  // The session holds the new token before anything is saved; persist_login clears it if the save
  // fails. The old token is revoked only when it differs: replacing `A` by `B` revokes `A`, while
  // logging in with `A` again must not end the session just set.
  const std::optional<std::string> replaced = context.session->exchange_for(token);
  // The session that this login replaces would otherwise stay valid at the service.
  if (replaced && !replaced->empty() && *replaced != token) login_completion::start_revoke(context, *replaced);
  auto persist = [&context, &token, &user] { return login_completion::persist_login(context, token, user); };
  if (auto persisted = co_await core::runtime::spawn_blocking(std::move(persist)); !persisted) {
    co_return fail(std::move(persisted.error()));
  }
  log::info(kLogTarget, "[Auth] Login successful for user: {}", user.id.value_or(""));
  start_identity_link(context.telemetry, token, std::move(source));
  co_return LoginResult{std::move(user)};
}

boost::asio::awaitable<void> logout(AccountContext context) {
  // Read before persist_logout empties the session, or there would be no token left to revoke.
  const std::optional<std::string> token = context.session->get();
  auto persist = [&context] { login_completion::persist_logout(context); };
  co_await core::runtime::spawn_blocking(std::move(persist));
  if (token && !token->empty()) login_completion::start_revoke(context, *token);
  log::info(kLogTarget, "[Auth] Logged out");
}

boost::asio::awaitable<void> revoke_server_session(std::string token) {
  net::HttpRequest request;
  request.method = "POST";
  request.url = account_url("/auth/logout");
  request.headers = {bearer_header(token)};
  auto client = account_client();
  auto answered = co_await core::runtime::timeout(login_completion::kRevokeLimit,
                                                   client->send_streaming(std::move(request)));
  // The cases go from the outside in: no result within the limit, then a transport error, then a
  // status outside 2xx.
  if (!answered) {
    log::warn(kLogTarget, "[Auth] Server session revoke timed out");
  } else if (!*answered) {
    log::warn(kLogTarget, "[Auth] Failed to revoke server session: {}", account_error_text(answered->error()));
  } else if (const auto status = (*answered)->head().status; status < 200 || status > 299) {
    log::warn(kLogTarget, "[Auth] Server session revoke failed: HTTP {}", status_text(status));
  } else {
    log::info(kLogTarget, "[Auth] Server session revoked");
  }
}

}  // namespace orvane::account
