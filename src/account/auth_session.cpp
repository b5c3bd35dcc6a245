/*
 * Brings the stored login token, the `auth` snapshot and the session's token into agreement at
 * start-up. The direct path and the background retry both end in the two-argument
 * restore_auth_session, which fills the session only when a token and a snapshot with a user are
 * both there. When only part of a login is left, that part is deleted. A store that cannot answer
 * changes nothing, and the retry loop asks it again later.
 */
#include "account/auth_session.h"

#include "account/log_target.h"
#include "config/secure_storage/token_store.h"
#include "config/store/config_transactions.h"
#include "core/runtime/blocking.h"
#include "core/runtime/runtime.h"
#include "core/runtime/time.h"
#include "log/log.h"

namespace orvane::account {

namespace auth_session {

enum class Snapshot { absent, without_user, with_user };

Snapshot inspect_snapshot(const config::LiveConfig& live) {
  return live.with([](const config::AppConfig& config) {
    if (!config.auth) return Snapshot::absent;
    return config.auth->user ? Snapshot::with_user : Snapshot::without_user;
  });
}

// The context is taken by value because the coroutine runs on long after the call that spawned it
// has returned.
boost::asio::awaitable<void> retry_until_store_answers(AccountContext context, std::chrono::seconds interval,
                                                       std::function<void(std::string)> on_restored) {
  for (;;) {
    co_await core::runtime::sleep(interval);
    auto read = [credentials = context.credentials] { return config::read_auth_token_quietly(*credentials); };
    auto stored = co_await core::runtime::spawn_blocking(std::move(read));
    // Only a failed read goes round again. An answer without a token leaves the loop too, and the
    // reconciliation then clears the snapshot.
    if (!stored) continue;
    if (context.session->has_value()) co_return;  // a login meanwhile holds the newer truth
    log::info(kLogTarget, "[Auth] Credential store answered; reconciling the saved session");
    // Both captures point into the coroutine's frame, which stays alive while the co_await below
    // waits for the blocking pool.
    auto reconcile = [&context, &stored] { return restore_auth_session(context, std::move(stored)); };
    if (auto token = co_await core::runtime::spawn_blocking(std::move(reconcile)); token && on_restored) {
      on_restored(std::move(*token));
    }
    co_return;
  }
}

}  // namespace auth_session

void restore_auth_session_when_store_answers(const AccountContext& context, std::chrono::seconds interval,
                                             std::function<void(std::string)> on_restored) {
  context.telemetry.runtime->spawn(auth_session::retry_until_store_answers(context, interval, std::move(on_restored)));
}

std::optional<std::string> restore_auth_session(const AccountContext& context) {
  return restore_auth_session(context, config::read_auth_token(*context.credentials));
}

std::optional<std::string> restore_auth_session(const AccountContext& context,
                                                platform::CredentialResult<std::optional<std::string>> stored) {
  using auth_session::Snapshot;
  // Two layers: the outer result says whether the store answered, the inner optional whether it
  // holds a token.
  if (!stored) {
    // A locked or absent keyring says nothing about the session: signing the
    // user out at every start without one would be worse than waiting.
    log::warn(kLogTarget, "[Auth] Credential store unavailable at startup; keeping the saved session for a later start");
    return std::nullopt;
  }
  const Snapshot snapshot = auth_session::inspect_snapshot(*context.config);
  const bool has_token = stored->has_value();
  if (snapshot == Snapshot::absent) {
    if (has_token) {
      config::delete_auth_token(*context.credentials);
      log::info(kLogTarget, "[Auth] Deleted orphan keychain token");
    }
    return std::nullopt;
  }
  if (!has_token) {
    clear_stale_auth_snapshot(*context.config);
    log::info(kLogTarget, "[Auth] Cleared stale auth snapshot during startup");
    return std::nullopt;
  }
  if (snapshot == Snapshot::without_user) {
    config::delete_auth_token(*context.credentials);
    clear_stale_auth_snapshot(*context.config);
    log::info(kLogTarget, "[Auth] Cleared incomplete auth snapshot and orphan keychain token");
    return std::nullopt;
  }
  context.session->put(**stored);
  log::info(kLogTarget, "[Auth] Session restored from keychain");
  // The string is moved out only after put has read it.
  return std::move(*stored);
}

void clear_stale_auth_snapshot(config::LiveConfig& live) {
  if (auto saved = config::save_stale_auth_cleanup(live, "startup.clear_stale_auth"); !saved) {
    log::warn(kLogTarget, "[Auth] Failed to persist stale auth cleanup: {}", saved.error());
    // The file may still hold the entry after a failed save; a later start that finds it without a
    // token comes back here.
    live.with([](config::AppConfig& config) { config.auth.reset(); });
  }
}

}  // namespace orvane::account
