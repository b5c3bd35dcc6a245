/*
 * Runs the account commands against shell scripts that play the Codex app-server and checks the
 * returned records and the request lines the scripts logged. A test gives AccountFixture the part
 * of the script that follows the handshake, then runs the command to its end with run_task. The
 * handshake uses id 1, so a session's first request has id 2. The reading of single answers is
 * tested directly, without a child.
 */
#include "agent/codex/codex_account.h"

#include <gtest/gtest.h>

#include "codex_test_kit.h"
#include "json/read_write.h"
#include "support/files.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace orvane::agent::codex {
namespace {

using boost::asio::awaitable;
using testing::run_task;
using testing::write_script;
using namespace std::chrono_literals;

TEST(CodexAccountStatus, ReadingAnAccountAnswer) {
  struct Row {
    const char* answer;
    const char* record;
  };
  // Only the JSON value true counts for requiresOpenaiAuth; a missing one or the text "true" reads
  // as false. An account object means signed in even if its type is the number 7, which is read as
  // null. In the row with an email but no plan, the message says unknown.
  const Row rows[] = {
      {R"({"account":null,"requiresOpenaiAuth":true})",
       R"({"available":true,"signed_in":false,"requires_openai_auth":true,"account_type":null,"email":null,"plan_type":null,"message":"Codex 需要授权登录"})"},
      {R"({})",
       R"({"available":true,"signed_in":false,"requires_openai_auth":false,"account_type":null,"email":null,"plan_type":null,"message":"Codex 未登录"})"},
      {R"({"account":{"type":"chatgpt","email":"a@b.c"}})",
       R"({"available":true,"signed_in":true,"requires_openai_auth":false,"account_type":"chatgpt","email":"a@b.c","plan_type":null,"message":"已登录 Codex：a@b.c · unknown"})"},
      {R"({"account":{"type":7,"planType":"plus"},"requiresOpenaiAuth":"true"})",
       R"({"available":true,"signed_in":true,"requires_openai_auth":false,"account_type":null,"email":null,"plan_type":"plus","message":"Codex 已登录"})"},
      {R"([1])",
       R"({"available":true,"signed_in":false,"requires_openai_auth":false,"account_type":null,"email":null,"plan_type":null,"message":"Codex 未登录"})"},
  };
  // Comparing the compact text also checks the order of the keys and that absent values are
  // written as null.
  for (const auto& row : rows)
    EXPECT_EQ(json::write_compact(read_codex_account_status(json::parse(row.answer).value())), row.record) << row.answer;
  // A type that is not text is reported as if it were missing.
  EXPECT_EQ(read_codex_login_start(json::parse(R"({"type":7})").value(), CodexHomeMode::system).error(),
            "Codex 登录响应缺少 type");
  EXPECT_EQ(json::write_compact(read_codex_login_start(json::parse(R"({"type":"chatgptDeviceCode"})").value(),
                                                       CodexHomeMode::managed)
                                    .value()),
            R"({"auth_mode":"managed","login_type":"chatgptDeviceCode","login_id":null,"auth_url":null,)"
            R"("verification_url":null,"user_code":null})");
}

// A fake Codex program whose app-server answers initialize and then runs `session`.
struct AccountFixture {
  test::TempDir bin, config;
  test::ScopedEnv explicit_path{std::string(kCodexBinVariable), std::nullopt};
  // The temporary folder comes first, so the fake is found before an installed program; the system
  // folders supply dirname and sleep for the script.
  test::ScopedEnv path{"PATH", bin.path().string() + ":/usr/bin:/bin"};

  void program(const std::string& session) {
    // Version and help calls exit at once. Otherwise the script answers initialize, swallows the
    // notification after it and runs the session; the final sleep keeps the child alive, so its
    // exit cannot be mistaken for the outcome.
    write_script(bin.path(), "codex",
                 "case \"$1\" in --version) echo codex-cli 0.177.3; exit 0;; esac\n"
                 "[ \"$2\" = --help ] && exit 0\n"
                 "log=\"$(dirname \"$0\")/requests\"\n"
                 "read -r line; echo '{\"id\":1,\"result\":{}}'; read -r line\n" +
                     session + "\nsleep 30\n");
  }
  CodexCommandRequest request() const {
    return {CodexHomeMode::system, config.path(), {std::string("disabled"), std::nullopt, std::nullopt}, 5s};
  }
  std::string requests() const { return test::read_file(bin / "requests"); }
};

TEST(CodexAccountCommands, AccountRateLimitsAndLogout) {
  AccountFixture fixture;
  fixture.program(R"(read -r line; echo "$line" >> "$log"
echo '{"id":2,"result":{"account":null,"requiresOpenaiAuth":true}}')");
  auto account = run_task([&]() -> awaitable<Result<CodexAccountStatus>> { co_return co_await get_local_codex_account(fixture.request()); });
  EXPECT_EQ(account.value().message, "Codex 需要授权登录");
  EXPECT_EQ(fixture.requests(), "{\"id\":2,\"method\":\"account/read\",\"params\":{\"refreshToken\":false}}\n");

  AccountFixture limits;
  limits.program(R"(read -r line; echo '{"id":2,"error":{"message":"codex account authentication required to read rate limits"}}')");
  auto refused = run_task([&]() -> awaitable<Result<CodexRateLimitsResult>> { co_return co_await get_local_codex_rate_limits(limits.request()); });
  EXPECT_EQ(refused.error(), "account/rateLimits/read: codex account authentication required to read rate limits");

  AccountFixture logout;
  logout.program(R"(read -r line; echo "$line" >> "$log"; echo '{"id":2,"error":{}}')");
  auto failed = run_task([&]() -> awaitable<Result<CodexAccountStatus>> { co_return co_await logout_local_codex(logout.request()); });
  EXPECT_EQ(failed.error(), "account/logout: Codex app-server request failed");
  EXPECT_EQ(logout.requests(), "{\"id\":2,\"method\":\"account/logout\",\"params\":{}}\n");  // no account/read after it
}

TEST(CodexAccountCommands, NoProgramFailsBeforeAnyChild) {
  // program is not called, so the folder at the front of PATH holds no codex.
  AccountFixture fixture;
  auto account = run_task([&]() -> awaitable<Result<CodexAccountStatus>> { co_return co_await get_local_codex_account(fixture.request()); });
  EXPECT_EQ(account.error(), "未找到可用的 Codex CLI");
}

struct LoginSeen {
  // Begins as a failure, so a login that never assigned it cannot pass for a success.
  Result<CodexLoginResult> result = fail(std::string());
  std::vector<CodexLoginStart> announced;
};

LoginSeen login(const AccountFixture& fixture, std::chrono::milliseconds wait = 5s) {
  return run_task([&]() -> awaitable<LoginSeen> {
    LoginSeen seen;
    // Holds a reference to seen, which lives in the coroutine's frame until the awaited login has
    // returned.
    std::function<void(const CodexLoginStart&)> announce = [&seen](const CodexLoginStart& start) {
      seen.announced.push_back(start);
    };
    seen.result = co_await start_local_codex_login(fixture.request(), std::move(announce), wait);
    co_return seen;
  });
}

TEST(CodexAccountCommands, ASignInWaitsForItsOwnCompletion) {
  AccountFixture fixture;
  // The completion for the id "other" is passed over, and the request r1 that arrives during the
  // wait is answered with empty answers. The completion for L1 then ends the wait and leads to
  // account/read, here with refreshToken true where the plain account query sends false.
  fixture.program(R"(read -r line; echo "$line" >> "$log"
echo '{"id":2,"result":{"type":"chatgptDeviceCode","loginId":"L1","verificationUrl":"https://auth.example/device","userCode":"ABCD-1234"}}'
echo '{"method":"account/login/completed","params":{"loginId":"other","success":true}}'
echo '{"id":"r1","method":"item/tool/requestUserInput","params":{}}'
read -r answer; echo "$answer" >> "$log"
sleep 0.2
echo '{"method":"account/login/completed","params":{"loginId":"L1","success":true,"error":"note"}}'
read -r line; echo "$line" >> "$log"
echo '{"id":3,"result":{"account":{"type":"chatgpt","email":"me@example.org","planType":"pro"}}}')");
  const auto seen = login(fixture);
  ASSERT_TRUE(seen.result) << seen.result.error();
  EXPECT_EQ(json::write_compact(*seen.result),
            R"({"success":true,"login_id":"L1","error":"note","account":{"available":true,"signed_in":true,)"
            R"("requires_openai_auth":false,"account_type":"chatgpt","email":"me@example.org","plan_type":"pro",)"
            R"("message":"已登录 Codex：me@example.org · pro"}})");
  ASSERT_EQ(seen.announced.size(), 1u);
  EXPECT_EQ(seen.announced[0].user_code, "ABCD-1234");
  EXPECT_EQ(seen.announced[0].auth_mode, "system");
  EXPECT_EQ(fixture.requests(), "{\"id\":2,\"method\":\"account/login/start\",\"params\":{\"type\":\"chatgptDeviceCode\"}}\n"
                                "{\"id\":\"r1\",\"result\":{\"answers\":{}}}\n"
                                "{\"id\":3,\"method\":\"account/read\",\"params\":{\"refreshToken\":true}}\n");
}

TEST(CodexAccountCommands, AFailedSignInReadsNoAccountAndSilenceEndsTheWait) {
  // A missing value, null and the text "true" all count as no success; it takes the JSON value
  // true.
  for (const char* success : {"", ",\"success\":null", ",\"success\":\"true\""}) {
    AccountFixture fixture;
    // The success text is spliced into params after loginId. The start answer has no login id, so
    // the completion with the id "any" is accepted.
    fixture.program(std::string(R"(read -r line
echo '{"id":2,"result":{"type":"chatgptDeviceCode"}}'
echo '{"method":"account/login/completed","params":{"loginId":"any")") + success + R"(}}'
read -r line; echo "$line" >> "$log")");
    const auto seen = login(fixture);
    ASSERT_TRUE(seen.result) << success;
    EXPECT_FALSE(seen.result->success);
    EXPECT_FALSE(seen.result->account);
    EXPECT_EQ(fixture.requests(), "") << success;  // no account/read
  }
  AccountFixture silent;
  // The start is answered but no completion follows, so the 300 ms of the wait decide and not the
  // 5 s of the request.
  silent.program(R"(read -r line; echo '{"id":2,"result":{"type":"chatgptDeviceCode","loginId":"L"}}')");
  EXPECT_EQ(login(silent, 300ms).result.error(), "等待 Codex app-server 响应超时");
}

}  // namespace
}  // namespace orvane::agent::codex
