// The local Codex settings commands through the dispatcher with the real
// Codex program (a logging wrapper on PATH counts its starts) and aimock as
// its model service. The program must not reach the network, so the suite
// runs only inside a network namespace of its own (ctest app.codex_program).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "app_fixture.h"
#include "core/config_dir.h"
#include "log/log.h"
#include "state/app_state.h"
#include "support/files.h"
#include "support/model_peers.h"
#include "support/process_state.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace orvane::app {
namespace {

using Json = nlohmann::json;

// Counts the app-server sessions in the wrapper's log. Other starts, such as a version request,
// are logged too but do not match the prefix. A log that does not exist yet counts as 0.
int start_count(const std::filesystem::path& log) {
  std::ifstream in(log);
  int lines = 0;
  for (std::string line; std::getline(in, line);) lines += line.starts_with("app-server --disable") ? 1 : 0;
  return lines;
}

// Puts a wrapper around the real program on PATH and gives it a home of its own. Tests that need a
// model call serve() first; the others run without a model service.
struct CodexProgramDispatch : ::testing::Test {
  void SetUp() override {
    // The skip returns before the state is managed or the wrapper written, and the test body does
    // not run.
    if (!std::getenv("ORVANE_CODEX_NETNS")) GTEST_SKIP() << "runs in its own network namespace (ctest app.codex_program)";
    app.states.state.manage(state);
    std::filesystem::create_directories(codex_home);
    // The wrapper logs its arguments and then replaces itself with the real program through exec,
    // so the process id the application started is Codex itself, with no shell in between.
    std::ofstream(bin / "codex") << "#!/bin/sh\necho \"$*\" >> \"$(dirname \"$0\")/starts\"\nexec '"
                                 << test::codex_cli_path().string() << "' \"$@\"\n";
    std::filesystem::permissions(bin / "codex", std::filesystem::perms::owner_all);
  }
  // A system-mode home whose model service is aimock, which fails nothing and retries nothing.
  void serve(const std::string& fixture) {
    std::ofstream(base / "fixtures.json") << fixture;
    peer.emplace(test::ModelPeer::aimock(base / "fixtures.json"));
    // A fatal failure here returns from serve() only, which is why callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(peer->started()) << peer->log();
    std::filesystem::create_directories(codex_home);
    // The address is known only once the service has started, so the file is written after it.
    // With both retry counts at 0, one failed response ends the turn at once.
    std::ofstream(codex_home / "config.toml")
        << "model_provider = \"mock\"\n[model_providers.mock]\nname = \"mock\"\nbase_url = \"" << peer->base_url()
        << "/v1\"\nwire_api = \"responses\"\nrequest_max_retries = 0\nstream_max_retries = 0\n";
  }
  Result<Json> call(std::string command, Json args = Json::object()) {
    // A model service that serve() started earlier is in both sets and does not disturb the
    // comparison.
    const auto before = test::child_pids();
    auto answer = app.invoke(std::move(command), std::move(args));
    EXPECT_EQ(test::child_pids(), before) << "a Codex process outlived its command";
    return answer;
  }

  test::TempDir base, bin;
  std::filesystem::path codex_home = base / "codex-home";
  core::ScopedConfigBaseOverride override_{base.path()};
  test::ScopedEnv explicit_path{"ORVANE_CODEX_BIN", std::nullopt};
  // The wrapper's folder goes in front of the inherited PATH, so it is found before any other
  // codex.
  test::ScopedEnv path{"PATH", bin.path().string() + ":" + std::getenv("PATH")};
  test::ScopedEnv home_variable{"CODEX_HOME", (base / "codex-home").string()};
  std::optional<test::ModelPeer> peer;
  std::shared_ptr<state::AppState> state = state::new_app_state();
  test::FakeApp app;
};

TEST_F(CodexProgramDispatch, RuntimeCheckAccountRateLimitsAndLogout) {
  auto ready = call("check_local_codex_runtime");
  ASSERT_TRUE(ready) << ready.error();
  EXPECT_EQ((*ready)["available"], true) << ready->dump();
  // The command is the wrapper's path, which shows that the starts counted below are all logged.
  EXPECT_EQ((*ready)["command"], (bin / "codex").string());
  EXPECT_EQ((*ready)["version"], "codex-cli 0.177.3");
  const int starts = start_count(bin / "starts");
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(call("check_local_codex_runtime").value(), *ready);
  EXPECT_EQ(start_count(bin / "starts"), starts);
  ASSERT_TRUE(call("start_local_codex_runtime_probe"));
  // The check answers from its cache, but the probe always runs: the count goes from 1 to 2.
  EXPECT_EQ(start_count(bin / "starts"), starts + 1);

  // The managed home is new and holds no login, so the account is signed out and rate limits are
  // refused with the request's name in front of the error.
  const Json managed = {{"authMode", "managed"}};
  auto account = call("get_local_codex_account", managed);
  ASSERT_TRUE(account) << account.error();
  EXPECT_EQ((*account)["signed_in"], false);
  EXPECT_EQ((*account)["requires_openai_auth"], true);
  EXPECT_EQ((*account)["message"], "Codex 需要授权登录");
  EXPECT_EQ(call("get_local_codex_rate_limits", managed).error(),
            "account/rateLimits/read: codex account authentication required to read rate limits");
  auto logout = call("logout_local_codex", managed);
  ASSERT_TRUE(logout) << logout.error();
  // Logging out while signed out is no error and answers the same account record as before.
  EXPECT_EQ(*logout, *account);
}

TEST_F(CodexProgramDispatch, TheModelTestPassesAndAFailedTurnGivesTheFixedText) {
  // The service answers the exact message the model test sends, so a change to that prompt must be
  // made in both fixtures.
  ASSERT_NO_FATAL_FAILURE(serve(R"({"fixtures":[{"match":{"userMessage":"Reply with OK."},"response":{"content":"OK"}}]})"));
  auto passed = call("test_local_codex_model", {{"model", "gpt-5.5"}});
  ASSERT_TRUE(passed) << passed.error();
  EXPECT_EQ(*passed, nullptr);

  // The first service is ended before serve() rewrites the fixture file and points config.toml at
  // the new one.
  peer.reset();
  ASSERT_NO_FATAL_FAILURE(serve(R"({"fixtures":[{"match":{"userMessage":"Reply with OK."},"response":{"error":{"message":"quota","type":"server_error"},"status":500}}]})"));
  // The capture has to exist before the call: the page sees only the fixed text, and the log is
  // where the turn's real outcome can be checked.
  log::Capture capture;
  EXPECT_EQ(call("test_local_codex_model", {{"model", "gpt-5.5"}}).error(),
            "本机 Codex 模型测试失败，请检查模型 ID、推理强度、网络连接和账号权限后重试");
  EXPECT_THAT(capture.messages(),
              ::testing::Contains("[CodexRuntime] Local Codex model test failed: Codex app-server model test ended with status: failed"));
}

}  // namespace
}  // namespace orvane::app
