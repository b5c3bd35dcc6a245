// The local Codex settings commands through the dispatcher, with a fake Codex
// program on PATH: the runtime check and its cache, the account, the model
// test's fixed failure text, the sign-in's event, and the argument rule.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <future>
#include <thread>

#include "app_fixture.h"
#include "core/config_dir.h"
#include "state/app_state.h"
#include "support/files.h"
#include "support/process_state.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace orvane::app {
namespace {

using Json = nlohmann::json;

// Runs the commands against a shell script in place of Codex. A test first writes the script with
// install_codex, or leaves it out to have no Codex at all, and then goes through call(), which
// also checks for leftover processes.
struct CodexDispatch : ::testing::Test {
  CodexDispatch() { app.states.state.manage(state); }
  // The app-server answers initialize, then `session`.
  void install_codex(const std::string& session) {
    const auto program = bin / "codex";
    // Each start appends its arguments to "starts" beside the script. A version or help request
    // ends at once; any other start answers request 1, reads one more line and runs the test's own
    // session lines. The final sleep keeps the script alive after its last answer, so a command
    // that fails to end it leaves a child for call() to find.
    std::ofstream(program) << "#!/bin/sh\necho \"$*\" >> \"$(dirname \"$0\")/starts\"\n"
                              "case \"$1\" in --version) echo codex-cli 0.177.3; exit 0;; esac\n"
                              "[ \"$2\" = --help ] && exit 0\n"
                              "read -r line; echo '{\"id\":1,\"result\":{}}'; read -r line\n"
                           << session << "\nsleep 30\n";
    ::chmod(program.c_str(), 0755);
  }
  // Every command, whatever its outcome, has ended the Codex processes it started.
  Result<Json> call(std::string command, Json args = Json::object()) {
    // The two sets are compared whole, so nothing else in the test may start or end a child
    // process while a command runs.
    const auto before = test::child_pids();
    const std::string name = command;
    auto answer = app.invoke(std::move(command), std::move(args));
    EXPECT_EQ(test::child_pids(), before) << name << " left a process behind";
    return answer;
  }

  test::TempDir base, bin;
  core::ScopedConfigBaseOverride override_{base.path()};
  // With no explicit program path set, the lookup has to go through PATH, where bin comes first.
  // The system folders stay on it for the tools the script calls, such as dirname and sleep.
  test::ScopedEnv explicit_path{"ORVANE_CODEX_BIN", std::nullopt};
  test::ScopedEnv path{"PATH", bin.path().string() + ":/usr/bin:/bin"};
  std::shared_ptr<state::AppState> state = state::new_app_state();
  test::FakeApp app;
};

TEST_F(CodexDispatch, TheRuntimeCheckAnswersItsRecordAndKeepsIt) {
  EXPECT_EQ(call("check_local_codex_runtime", {{"authMode", 7}}).error(),
            "invalid args `authMode` for command `check_local_codex_runtime`: invalid type: integer `7`, expected a "
            "string");
  // No script is installed yet. The runtime check reports that inside a successful record, while
  // the account command below turns the same message into its error.
  auto missing = call("check_local_codex_runtime");
  ASSERT_TRUE(missing) << missing.error();
  EXPECT_EQ(*missing, Json::parse(R"({"available":false,"can_start_app_server":false,"command":null,"version":null,)"
                                  R"("failure_kind":"not_found","message":"未找到可用的 Codex CLI"})"));
  EXPECT_EQ(call("get_local_codex_account").error(), "未找到可用的 Codex CLI");

  install_codex("read -r line; echo '{\"id\":2,\"result\":{\"account\":null,\"requiresOpenaiAuth\":true}}'");
  // The probe looks again, so the earlier not_found record does not stand in its way. A null
  // authMode is accepted like an absent one.
  auto ready = call("start_local_codex_runtime_probe", {{"authMode", nullptr}});
  ASSERT_TRUE(ready) << ready.error();
  EXPECT_EQ((*ready)["available"], true);
  EXPECT_EQ((*ready)["version"], "codex-cli 0.177.3");
  // Keeping the whole log, not a count, means the test need not know how many starts one probe
  // takes.
  const std::string starts = test::read_file(bin / "starts");
  EXPECT_EQ(call("check_local_codex_runtime").value(), *ready);
  EXPECT_EQ(test::read_file(bin / "starts"), starts);  // from the cache: no process started

  // The mode is trimmed and its case ignored: " MANAGED " leads to the managed home folder checked
  // below.
  auto account = call("get_local_codex_account", {{"authMode", " MANAGED "}});
  ASSERT_TRUE(account) << account.error();
  EXPECT_EQ((*account)["message"], "Codex 需要授权登录");
  EXPECT_TRUE(std::filesystem::exists(base / "Orvane" / "codex" / "managed-home" / "home"));
}

TEST_F(CodexDispatch, TheModelTestAnswersNullOrItsFixedText) {
  // The program's own error, "model not found", must not reach the page, which gets the fixed
  // text.
  install_codex("read -r line; echo '{\"id\":2,\"error\":{\"message\":\"model not found\"}}'");
  EXPECT_EQ(call("test_local_codex_model", {{"model", "gpt-9"}}).error(),
            "本机 Codex 模型测试失败，请检查模型 ID、推理强度、网络连接和账号权限后重试");
  EXPECT_TRUE(call("test_local_codex_model", Json::object()).error().starts_with("invalid args `model`"));
}

TEST_F(CodexDispatch, ASignInAnnouncesItsCodeToThePages) {
  install_codex(R"(read -r line
echo '{"id":2,"result":{"type":"chatgptDeviceCode","loginId":"L","verificationUrl":"https://auth.example/device","userCode":"AB-12"}}'
echo '{"method":"account/login/completed","params":{"loginId":"L","success":false,"error":"denied"}}')");
  auto login = call("start_local_codex_login");
  ASSERT_TRUE(login) << login.error();
  // A denied sign-in is still a successful command: the refusal is in the record's success and
  // error fields.
  EXPECT_EQ(*login, Json::parse(R"({"success":false,"login_id":"L","error":"denied","account":null})"));
  std::vector<Json> sent;
  for (const auto& event : app.windows->delivered()) {
    if (event.name == "local-codex-login-started") sent.push_back(Json::parse(event.payload_json));
  }
  ASSERT_EQ(sent.size(), 1u);
  // The reply carried only a verification address, so auth_url is null; auth_mode is "system"
  // because the call named no mode.
  EXPECT_EQ(sent[0], Json::parse(R"({"auth_mode":"system","login_type":"chatgptDeviceCode","login_id":"L",)"
                                 R"("auth_url":null,"verification_url":"https://auth.example/device","user_code":"AB-12"})"));
}

TEST_F(CodexDispatch, NoCommandHoldsTheConfigurationLockWhileItWaits) {
  // The script marks its arrival with "waiting" and then holds its answer until "go" appears,
  // which keeps the command at a known point.
  install_codex("touch \"$(dirname \"$0\")/waiting\"\n"
                "while [ ! -e \"$(dirname \"$0\")/go\" ]; do sleep 0.05; done\n"
                "read -r line; echo '{\"id\":2,\"result\":{\"account\":null,\"requiresOpenaiAuth\":true}}'");
  auto pending = std::async(std::launch::async, [this] { return call("get_local_codex_account"); });
  for (int i = 0; i < 5000 && !std::filesystem::exists(bin / "waiting"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(std::filesystem::exists(bin / "waiting"));
  // The lock is taken on another thread, so a command that holds it shows up as a timeout after
  // two seconds.
  auto locked = std::async(std::launch::async, [this] { state->config->with([](config::AppConfig&) {}); });
  // This must not end the test: "go" still has to be written below, or both futures would block in
  // their destructors while the command waits.
  EXPECT_EQ(locked.wait_for(std::chrono::seconds(2)), std::future_status::ready);
  std::ofstream(bin / "go") << "";
  auto account = pending.get();
  ASSERT_TRUE(account) << account.error();
  EXPECT_EQ((*account)["message"], "Codex 需要授权登录");
}

}  // namespace
}  // namespace orvane::app
