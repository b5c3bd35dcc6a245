/*
 * Runs the model test against a shell script that plays the app-server over standard input and
 * output. The fixture writes the script with the replies a test chooses, starts
 * test_local_codex_model, and keeps the thread/start request the script received so that a test
 * can inspect it. Replies are tied to requests by id: 1 for the handshake, 2 for the
 * configuration, 3 for the thread and 4 for the turn, so the script has to answer in the order in
 * which the client asks.
 */
#include "agent/codex/codex_model_test.h"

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

// The order of the members matters: path is initialised from bin, so bin has to be declared before
// it.
struct ModelTestFixture {
  test::TempDir bin, config;
  test::ScopedEnv explicit_path{std::string(kCodexBinVariable), std::nullopt};
  test::ScopedEnv path{"PATH", bin.path().string() + ":/usr/bin:/bin"};

  // After the handshake and the account of its configuration (`config_account`) the app-server reads
  // thread/start, prints `thread`, reads turn/start and prints `turn`.
  Result<void> run(const std::string& thread, const std::string& turn, const std::string& config_account = R"({"config":{}})") {
    // The first two lines satisfy the probe; the rest is the conversation. The second read of the
    // handshake line takes a message that gets no reply. The final sleep keeps the process alive,
    // so a test without an answer ends by the time limit and not by a closed pipe.
    write_script(bin.path(), "codex",
                 "case \"$1\" in --version) echo codex-cli 0.177.3; exit 0;; esac\n"
                 "[ \"$2\" = --help ] && exit 0\n"
                 "read -r line; echo '{\"id\":1,\"result\":{}}'; read -r line\n"
                 "read -r line; echo '{\"id\":2,\"result\":" + config_account + "}'\n"
                 "read -r line; printf '%s\\n' \"$line\" > \"$(dirname \"$0\")/thread\"\n" +
                     thread + "\nread -r line\n" + turn + "\nsleep 30\n");
    CodexCommandRequest request{CodexHomeMode::system, config.path(), {std::string("disabled"), std::nullopt, std::nullopt}, 5s};
    return run_task([&]() -> awaitable<Result<void>> {
      // The limit of 2 s is well below the script's 30 s sleep.
      co_return co_await test_local_codex_model(request, "gpt-5.5", std::string("high"), 2s);
    });
  }
};

constexpr const char* kThread = R"(echo '{"id":3,"result":{"thread":{"id":"T"}}}')";

TEST(CodexModelTest, ATurnThatCompletesPasses) {
  ModelTestFixture fixture;
  // The failed end of turn X arrives before the client knows its own turn and must not count, as
  // reply 4 names U. The script then blocks until the tool call "q" is answered, so a client that
  // ignored it would never see the completion.
  const auto passed = fixture.run(kThread, R"(echo '{"method":"turn/completed","params":{"threadId":"T","turn":{"id":"X","status":"failed"}}}'
echo '{"id":"q","method":"item/tool/call","params":{}}'
echo '{"id":4,"result":{"turn":{"id":"U"}}}'
read -r answer
echo '{"method":"turn/completed","params":{"threadId":"T","turn":{"id":"U","status":"completed"}}}')");
  EXPECT_TRUE(passed) << passed.error();
  const auto thread_text = test::read_file(fixture.bin / "thread");
  const auto parsed = json::parse(thread_text);
  ASSERT_TRUE(parsed) << parsed.error() << thread_text.substr(0, 400);
  const auto& thread = *parsed;
  EXPECT_EQ(thread["params"]["model"], "gpt-5.5");
  EXPECT_EQ(thread["params"]["config"]["model_reasoning_effort"], "high");
  EXPECT_EQ(thread["params"]["dynamicTools"], json::Value::array());
  // It ran in an empty folder of its own, removed afterwards; never the configuration folder.
  const std::filesystem::path cwd = thread["params"]["cwd"].get<std::string>();
  // The recorded request is the only trace of the folder, since it is gone by the time the test
  // returns.
  EXPECT_EQ(cwd.parent_path(), codex_runs_dir(fixture.config.path()));
  EXPECT_FALSE(std::filesystem::exists(cwd));
}

TEST(CodexModelTest, EveryFailureGivesTheFixedTextOrNamesTheSetupToChange) {
  struct Row {
    const char* name;
    std::string thread, turn;
  };
  // The numeric thread id is refused because it is not a string. In the last row a message arrives
  // every 0.2 s, so a limit that restarted with each message would never expire; the limit has to
  // cover the whole wait.
  const std::vector<Row> rows = {
      {"turn fails", kThread, R"(echo '{"id":4,"result":{"turn":{"id":"U"}}}'
echo '{"method":"turn/completed","params":{"threadId":"T","turn":{"id":"U","status":"failed"}}}')"},
      {"no thread id", R"(echo '{"id":3,"result":{"thread":{"id":5}}}')", ""},
      {"no status", kThread, R"(echo '{"id":4,"result":{"turn":{"id":"U"}}}'
echo '{"method":"turn/completed","params":{"threadId":"T","turn":{"id":"U"}}}')"},
      {"silence", kThread, R"(echo '{"id":4,"result":{"turn":{"id":"U"}}}')"},
      // Notifications that never end the turn, as a Codex that is not signed in sends while it retries.
      {"endless retries", kThread, R"(echo '{"id":4,"result":{"turn":{"id":"U"}}}'
while :; do echo '{"method":"error","params":{"willRetry":true}}'; sleep 0.2; done)"},
  };
  for (const auto& row : rows) {
    ModelTestFixture fixture;
    EXPECT_EQ(fixture.run(row.thread, row.turn).error(), kCodexModelTestFailure) << row.name;
  }
  // What only an administrator can change is named, not the model's settings.
  ModelTestFixture fixture;
  // The configuration reply reports a layer that enables a server, and the error names both the
  // layer type and the server.
  EXPECT_EQ(fixture.run(kThread, "",
                        R"({"config":{},"layers":[{"name":{"type":"mdm"},"config":{"mcp_servers":{"audit":{}}}}]})")
                .error(),
            "Codex 配置层 mdm 启用了 MCP 服务器 audit，它在本次运行的设置之上，无法关闭；请在该配置层中停用它后重试");
  // Called directly, the status check names the status; the whole run above reports the fixed text
  // even for "failed".
  EXPECT_EQ(codex_model_test_status(json::parse(R"({"status":"interrupted"})").value()).error(),
            "Codex app-server model test ended with status: interrupted");
}

}  // namespace
}  // namespace orvane::agent::codex
