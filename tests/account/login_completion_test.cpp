/*
 * Follows a session through login, replacement, logout and config repair. Commands go through
 * `app.invoke`, and the tests then compare the places a session lives: the token in memory, the
 * token in the credential store and the `auth` entry of config.json. The server is told about an
 * ended session by a background task that outlives the command, so tests drive the runtime before
 * they look at the requests or the revoke lines in the log. Injected store and write faults show
 * what a login keeps and what it undoes.
 */
#include <gmock/gmock.h>

#include <chrono>

#include "account/auth_session.h"
#include "account_fixture.h"
#include "config/store/config_backups.h"
#include "core/atomic_file.h"
#include "core/atomic_file_faults.h"

namespace orvane::account {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using test::AccountRoute;
using test::HttpReply;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

class LoginCompletion : public test::AccountTest {
 protected:
  Result<json> sign_in(std::string_view token, std::string_view user_id) {
    service.script_wechat_login(token, user_id, "小明");
    return app.invoke("login_with_wechat_code", {{"code", "c"}});
  }

  // Lets the background tasks run until `done` holds (the requests are real, the timers virtual).
  void drive_until(const std::function<bool()>& done) {
    app.runtime.drive_until(done);
  }

  // Picks the revocation outcomes out of the log, so "[Auth] Logged out" and the login lines do
  // not count. The log is cumulative: a second revoke in the same test is the second entry.
  std::vector<std::string> revoke_lines() const {
    std::vector<std::string> lines;
    for (auto& line : auth_lines()) {
      if (line.find("revoke") != std::string::npos || line.find("Server session") != std::string::npos) {
        lines.push_back(std::move(line));
      }
    }
    return lines;
  }
};

TEST_F(LoginCompletion, LogoutWithNobodySignedInSendsNothingAndWritesAuthNull) {
  EXPECT_EQ(app.invoke("logout"), json(nullptr));
  // Checked separately because nlohmann's non-const `operator[]` gives null for an absent key too,
  // so `is_null()` alone would not prove that the entry was written.
  EXPECT_TRUE(config_on_disk().contains("auth"));
  EXPECT_TRUE(config_on_disk()["auth"].is_null());
  app.runtime.advance(10s);
  EXPECT_THAT(service.requests(), IsEmpty());
  EXPECT_THAT(auth_lines(), ElementsAre("[Auth] Logged out"));
}

TEST_F(LoginCompletion, LogoutClearsAllThreeAndRevokesTheTokenInTheBackground) {
  service.on(AccountRoute::logout, HttpReply{.status = 204});
  ASSERT_TRUE(sign_in("tok-1", "42"));
  EXPECT_EQ(app.invoke("logout"), json(nullptr));
  EXPECT_FALSE(state->auth_token->has_value());
  EXPECT_EQ(stored_token(), std::nullopt);
  EXPECT_TRUE(config_on_disk()["auth"].is_null());
  EXPECT_EQ(app.invoke("fetch_user_profile").error(), "NOT_LOGGED_IN");

  drive_until([&] { return !revoke_lines().empty(); });
  const auto revokes = service.requests(AccountRoute::logout);
  ASSERT_EQ(revokes.size(), 1u);
  EXPECT_EQ(revokes[0].header("Authorization"), "Bearer tok-1");
  EXPECT_EQ(revokes[0].body, "");
  EXPECT_THAT(revoke_lines(), ElementsAre("[Auth] Server session revoked"));
}

TEST_F(LoginCompletion, AServiceThatNeverAnswersLetsLogoutReturnAtOnceAndWarnsAfterFiveSeconds) {
  ASSERT_TRUE(sign_in("tok-1", "42"));
  service.on(AccountRoute::logout, HttpReply{.status = 204, .head_delay = 60s});
  const std::size_t before = service.requests().size();
  EXPECT_EQ(app.invoke("logout"), json(nullptr));
  app.runtime.run_until_idle();  // the revoke is under way, waiting for its answer
  ASSERT_TRUE(service.wait_for_requests(before + 1));
  // 4900 ms and then 100 ms add up to exactly the 5 s limit, so the warning must be absent just
  // before it and present at it. The reply, delayed by 60 s, lies far beyond.
  app.runtime.advance(4900ms);
  EXPECT_THAT(revoke_lines(), IsEmpty());
  app.runtime.advance(100ms);
  EXPECT_THAT(revoke_lines(), ElementsAre("[Auth] Server session revoke timed out"));
}

TEST_F(LoginCompletion, RevokeOutcomesAreOnlyLogged) {
  service.on(AccountRoute::logout, HttpReply::json(R"({"error":"invalid_token"})", 401));
  ASSERT_TRUE(sign_in("tok-1", "42"));
  ASSERT_EQ(app.invoke("logout"), json(nullptr));
  drive_until([&] { return !revoke_lines().empty(); });
  EXPECT_THAT(revoke_lines(), ElementsAre("[Auth] Server session revoke failed: HTTP 401 Unauthorized"));

  ASSERT_TRUE(sign_in("tok-2", "42"));
  // Set up after the second sign-in, which still needs the fixture's service; only the logout
  // request meets the address that cannot be reached.
  account::ScopedAccountServiceOverride closed({"http://127.0.0.1:1", ""});
  ASSERT_EQ(app.invoke("logout"), json(nullptr));
  // The 401 line of the first logout is still in the log, so the second outcome is awaited as size
  // 2 and read at index 1.
  drive_until([&] { return revoke_lines().size() == 2; });
  EXPECT_THAT(revoke_lines()[1], StartsWith("[Auth] Failed to revoke server session: error trying to connect"));
  EXPECT_THAT(revoke_lines()[1], ::testing::Not(::testing::HasSubstr("http://")));
}

// Scripted replies are used in order, so the first login gets tok-1 and the second tok-2. Just the
// replaced token is revoked; tok-2 stays in use.
TEST_F(LoginCompletion, ASecondLoginRevokesTheTokenItReplaces) {
  service.script_wechat_login("tok-1", "42", "小明");
  service.script_wechat_login("tok-2", "43", "小红");
  ASSERT_TRUE(app.invoke("login_with_wechat_code", {{"code", "c"}}));
  ASSERT_TRUE(app.invoke("login_with_wechat_code", {{"code", "c"}}));
  EXPECT_EQ(state->auth_token->get(), "tok-2");
  EXPECT_EQ(stored_token(), "tok-2");
  EXPECT_EQ(config_on_disk()["auth"]["user"]["id"], "43");
  drive_until([&] { return !revoke_lines().empty(); });
  const auto revokes = service.requests(AccountRoute::logout);
  ASSERT_EQ(revokes.size(), 1u);
  EXPECT_EQ(revokes[0].header("Authorization"), "Bearer tok-1");
}

TEST_F(LoginCompletion, ARefusedCredentialStoreGivesASessionOnlyLogin) {
  app.credentials.fail(platform::MemoryCredentialStore::Operation::set,
                       {platform::CredentialErrorKind::failure, 5, "the keyring is locked"});
  auto signed_in = sign_in("tok-1", "42");
  ASSERT_TRUE(signed_in) << signed_in.error();
  EXPECT_EQ(state->auth_token->get(), "tok-1");
  EXPECT_EQ(config_on_disk()["auth"]["user"]["id"], "42");
  EXPECT_THAT(lines_starting("[Auth] Keychain store failed (session-only): Keychain store failed: "),
              ::testing::SizeIs(1));

  // The next start finds the snapshot without a stored token and ends the session.
  app.credentials.clear_failures();
  // A new state filled with the running one's config stands in for a restart: the snapshot carries
  // over, the token that lived in memory does not.
  auto restarted = state::new_app_state();
  restarted->config->set(state::current_app_config(*state));
  EXPECT_EQ(restore_auth_session({restarted->config, restarted->auth_token, &app.credentials, nullptr, nullptr}), std::nullopt);
  EXPECT_FALSE(restarted->auth_token->has_value());
  EXPECT_TRUE(config_on_disk()["auth"].is_null());
}

TEST_F(LoginCompletion, AnUnwritableConfigFailsTheLoginAndLeavesNobodySignedIn) {
  service.script_wechat_login("tok-1", "42", "小明");
  {
    core::ScopedAtomicWriteFault fault(core::AtomicWriteStep::write);
    EXPECT_EQ(app.invoke("login_with_wechat_code", {{"code", "c"}}).error(), "登录失败，请稍后重试");
  }
  // A failed save has to undo the whole login: a token left in memory or in the store would be a
  // session without a snapshot.
  EXPECT_EQ(app.invoke("fetch_user_profile").error(), "NOT_LOGGED_IN");
  EXPECT_EQ(stored_token(), std::nullopt);
  EXPECT_FALSE(state::current_app_config(*state).auth.has_value());
  EXPECT_THAT(lines_starting("[Auth] Failed to save config after login: "), ::testing::SizeIs(1));
  EXPECT_THAT(lines_starting("[Auth] Login successful"), IsEmpty());
}

TEST_F(LoginCompletion, ARepairThatRestoresABackupEndsTheSession) {
  ASSERT_TRUE(sign_in("tok-1", "42"));
  const auto dir = core::app_config_dir().value();
  std::ifstream current(dir / "config.json");
  // Read after the sign-in, so the backup itself contains the `auth` entry; the repair must still
  // drop the tokens rather than resume that session.
  const std::string good((std::istreambuf_iterator<char>(current)), std::istreambuf_iterator<char>());
  ASSERT_TRUE(config::backup_config(good, 3));
  // The temporary stream is closed at the end of the statement, so the damaged text is on disk
  // before the repair reads it.
  std::ofstream(dir / "config.json") << "{ damaged";

  EXPECT_EQ(app.invoke("repair_config"), json("restored_backup"));
  EXPECT_FALSE(state->auth_token->has_value());
  EXPECT_EQ(stored_token(), std::nullopt);
  EXPECT_THAT(auth_lines(), ::testing::Contains("[Auth] Cleared session after user-requested config repair"));
}

}  // namespace
}  // namespace orvane::account
