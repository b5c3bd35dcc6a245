/*
 * Tests how the start-up brings the token in memory, the credential store and the config snapshot
 * back into agreement. A parameter table covers combinations of snapshot and stored token, with
 * the expected state and log lines for each. Further tests hold the store locked or unreachable,
 * where the saved session is kept, and let a retry on virtual time bring it back later. The last
 * tests use a bare `SessionToken`: what counts as signed in, and how a request waits between
 * `begin_restore` and `end_restore`.
 */
#include <gmock/gmock.h>

#include <chrono>
#include <thread>

#include "account/auth_session.h"
#include "core/runtime/runtime.h"
#include "account_fixture.h"
#include "config/store/config_transactions.h"
#include "core/atomic_file.h"
#include "core/atomic_file_faults.h"

namespace orvane::account {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// `without_user` is an `auth` entry whose user is empty: present, but naming nobody. The restore
// treats it as incomplete and deletes the stored token along with it.
enum class Snapshot { absent, without_user, with_user };

struct RestoreCase {
  const char* name;
  Snapshot snapshot;
  bool stored;
  bool restored;           // the session holds the token afterwards
  bool token_kept;         // the credential store still holds it
  bool snapshot_kept;      // config.json still has `auth`
  // The complete list of auth lines, in order; an empty list means that the restore must log
  // nothing.
  std::vector<std::string> lines;
};

class SessionRestore : public test::AccountTest, public ::testing::WithParamInterface<RestoreCase> {
 protected:
  // The empty last member leaves the runtime out, which a single restore does without; the retry
  // tests build a context that has it.
  AccountContext context() { return {state->config, state->auth_token, &app.credentials, {}}; }

  // Saves the snapshot to config.json the way a login would.
  void save_snapshot(Snapshot snapshot) {
    if (snapshot == Snapshot::absent) return;
    config::AuthState auth;
    if (snapshot == Snapshot::with_user) auth.user = config::UserProfile{"42", std::nullopt, std::nullopt};
    // ASSERT_TRUE returns from this helper only, so a failed save is recorded but the test body
    // goes on.
    ASSERT_TRUE(config::save_login_auth_state(*state->config, "test", std::move(auth)));
  }
};

TEST_P(SessionRestore, BringsTheThreePiecesBackToOneState) {
  const RestoreCase& row = GetParam();
  save_snapshot(row.snapshot);
  if (row.stored) {
    ASSERT_TRUE(config::store_auth_token(app.credentials, "tok-1"));
  }

  const auto restored = restore_auth_session(context());

  EXPECT_EQ(restored, row.restored ? std::optional<std::string>("tok-1") : std::nullopt);
  EXPECT_EQ(state->auth_token->get(), restored);
  const auto current = current_auth_token(*state->auth_token);
  EXPECT_EQ(current ? *current : current.error(), row.restored ? "tok-1" : "NOT_LOGGED_IN");
  EXPECT_EQ(stored_token().has_value(), row.token_kept);
  EXPECT_EQ(state::current_app_config(*state).auth.has_value(), row.snapshot_kept);
  // For `absent` the helper saved nothing, so the file is looked at only in the rows that wrote
  // it.
  if (row.snapshot != Snapshot::absent) {
    EXPECT_EQ(config_on_disk()["auth"].is_null(), !row.snapshot_kept);
  }
  EXPECT_EQ(auth_lines(), row.lines);
}

// A token survives only beside a snapshot that has a user. Either one without the other is
// removed, so "SignedIn" is the one row that keeps anything.
INSTANTIATE_TEST_SUITE_P(
    Rows, SessionRestore,
    ::testing::Values(
        RestoreCase{"FirstStart", Snapshot::absent, false, false, false, false, {}},
        RestoreCase{"OrphanToken", Snapshot::absent, true, false, false, false, {"[Auth] Deleted orphan keychain token"}},
        RestoreCase{"SessionOnlyLoginOfTheLastRun", Snapshot::with_user, false, false, false, false,
                    {"[Auth] Cleared stale auth snapshot during startup"}},
        RestoreCase{"IncompleteSnapshot", Snapshot::without_user, true, false, false, false,
                    {"[Auth] Cleared incomplete auth snapshot and orphan keychain token"}},
        RestoreCase{"SignedIn", Snapshot::with_user, true, true, true, true, {"[Auth] Session restored from keychain"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SessionRestore, AStoreThatCannotBeReachedSignsNobodyOut) {
  save_snapshot(Snapshot::with_user);
  ASSERT_TRUE(config::store_auth_token(app.credentials, "tok-1"));
  // An error differs from an empty answer: "no token" clears the snapshot, as in the table, while
  // an unreachable store proves nothing about the token, so both are left alone.
  app.credentials.fail(platform::MemoryCredentialStore::Operation::get,
                       {platform::CredentialErrorKind::unreachable, 2, "Cannot autolaunch D-Bus without X11 $DISPLAY"});

  EXPECT_EQ(restore_auth_session(context()), std::nullopt);

  EXPECT_FALSE(state->auth_token->has_value());
  EXPECT_TRUE(state::current_app_config(*state).auth.has_value());
  EXPECT_FALSE(config_on_disk()["auth"].is_null());
  app.credentials.clear_failures();
  EXPECT_EQ(stored_token(), "tok-1");
  EXPECT_THAT(auth_lines(),
              ElementsAre("[Auth] Credential store unavailable at startup; keeping the saved session for a later start"));
}

// Autologin leaves the keyring locked at start-up; once it opens, the session
// comes back in the same run, and a login made meanwhile is not overwritten.
TEST_F(SessionRestore, ALockedStoreIsAskedAgainUntilItAnswers) {
  save_snapshot(Snapshot::with_user);
  ASSERT_TRUE(config::store_auth_token(app.credentials, "tok-1"));
  const platform::CredentialError locked{platform::CredentialErrorKind::locked, 0, "locked"};
  app.credentials.fail(platform::MemoryCredentialStore::Operation::get, locked);
  AccountContext live{state->config, state->auth_token, &app.credentials, {nullptr, &app.runtime}};
  std::vector<std::string> restored;
  // The store is read by the caller and the error is passed in; a locked store ends this attempt
  // without a token but leaves the snapshot for the retry.
  EXPECT_EQ(restore_auth_session(live, config::read_auth_token(app.credentials)), std::nullopt);
  restore_auth_session_when_store_answers(live, kStoreRetryInterval,
                                          [&restored](std::string token) { restored.push_back(std::move(token)); });
  // Lets the retry task start and reach its first wait before the virtual clock is moved.
  app.runtime.run_until_idle();

  const std::size_t lines_before = log.lines().size();
  for (int minute = 0; minute < 3; ++minute) {
    app.runtime.advance(kStoreRetryInterval);
    app.runtime.run_until_idle();
  }
  EXPECT_EQ(log.lines().size(), lines_before);  // no line per attempt
  EXPECT_FALSE(state->auth_token->has_value());
  EXPECT_TRUE(state::current_app_config(*state).auth.has_value());

  app.credentials.clear_failures();
  app.runtime.advance(kStoreRetryInterval);
  app.runtime.run_until_idle();
  EXPECT_EQ(state->auth_token->get(), "tok-1");
  EXPECT_THAT(restored, ElementsAre("tok-1"));
  EXPECT_EQ(stored_token(), "tok-1");
  EXPECT_FALSE(config_on_disk()["auth"].is_null());
}

TEST_F(SessionRestore, ALoginWhileTheStoreWasLockedWinsOverTheLateAnswer) {
  save_snapshot(Snapshot::with_user);
  ASSERT_TRUE(config::store_auth_token(app.credentials, "tok-old"));
  app.credentials.fail(platform::MemoryCredentialStore::Operation::get,
                       {platform::CredentialErrorKind::locked, 0, "locked"});
  AccountContext live{state->config, state->auth_token, &app.credentials, {nullptr, &app.runtime}};
  bool restored = false;
  restore_auth_session_when_store_answers(live, kStoreRetryInterval, [&restored](std::string) { restored = true; });
  app.runtime.run_until_idle();
  // Set directly, without the store, which still holds "tok-old"; the next attempt can read that
  // again and must yield to the token already in memory.
  state->auth_token->put("tok-new");
  app.credentials.clear_failures();
  app.runtime.advance(kStoreRetryInterval);
  app.runtime.run_until_idle();
  EXPECT_EQ(state->auth_token->get(), "tok-new");
  EXPECT_FALSE(restored);
}

TEST_F(SessionRestore, AFailedCleanupSaveStillDropsTheLiveSnapshot) {
  save_snapshot(Snapshot::with_user);
  const std::string before = config_on_disk().dump();
  {
    core::ScopedAtomicWriteFault fault(core::AtomicWriteStep::write);
    EXPECT_EQ(restore_auth_session(context()), std::nullopt);
  }
  // Memory and disk now differ: the live snapshot goes although the write failed, while the file
  // keeps its `auth` entry, so the next start will find it again.
  EXPECT_FALSE(state::current_app_config(*state).auth.has_value());
  EXPECT_EQ(config_on_disk().dump(), before);
  const auto lines = auth_lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].starts_with("[Auth] Failed to persist stale auth cleanup: ")) << lines[0];
  EXPECT_EQ(lines[1], "[Auth] Cleared stale auth snapshot during startup");
}

TEST(SessionToken, NobodySignedInIsNotLoggedInAndAnEmptyTokenCountsAsNone) {
  SessionToken session;
  EXPECT_EQ(current_auth_token(session).error(), "NOT_LOGGED_IN");
  session.put("");
  EXPECT_EQ(current_auth_token(session).error(), "NOT_LOGGED_IN");
  // `exchange_for` hands back the raw previous value, here the empty string, although
  // `current_auth_token` counts that as nobody signed in.
  EXPECT_EQ(session.exchange_for("b"), std::optional<std::string>(""));
  EXPECT_EQ(current_auth_token(session).value(), "b");
}

// While the start-up reads the stored token, a request made for the user
// waits for the read (instead of finding nobody signed in), and goes on with
// what it brought; with no read under way nothing waits.
TEST(SessionToken, ARequestWaitsForTheStartUpsReadOfTheStoredToken) {
  core::runtime::Runtime runtime{{.worker_threads = 2}};
  SessionToken session;
  EXPECT_FALSE(session.restoring());
  EXPECT_EQ(runtime.spawn(restored_auth_token(session)).join().value().error(), "NOT_LOGGED_IN");
  session.begin_restore();
  EXPECT_TRUE(session.restoring());
  auto waiting = runtime.spawn(restored_auth_token(session));
  // Real time, on this runtime's own worker threads: it gives a task that did not wait the chance
  // to finish and fail the next check.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(waiting.is_finished());
  // The token goes in before `end_restore` releases the waiting task; the other way round the task
  // could find nobody signed in.
  session.put("tok-1");
  session.end_restore();
  EXPECT_EQ(std::move(waiting).join().value().value(), "tok-1");
  EXPECT_FALSE(session.restoring());
}

}  // namespace
}  // namespace orvane::account
