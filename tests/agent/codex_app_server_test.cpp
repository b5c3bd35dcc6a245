/*
 * Plays the Codex app-server with small shell scripts to check how a session starts, shakes hands,
 * numbers its requests, keeps time limits and ends its child. Messages are single lines of JSON on
 * the child's standard input and output. A coroutine starts a session, sends its requests, kills
 * the child and returns plain values, which the test compares once run_task is done. Several
 * scripts leave what they received in files beside themselves, and a long sleep at the end keeps
 * an exit from being taken for an answer. Policy answers and trace events need no child.
 */
#include "agent/codex/codex_app_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "codex_test_kit.h"
#include "core/runtime/time.h"
#include "core/version.h"
#include "json/read_write.h"
#include "log/log.h"
#include "support/files.h"
#include "support/process_state.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace orvane::agent::codex {
namespace {

using boost::asio::awaitable;
using testing::run_task;
using testing::write_script;
using namespace std::chrono_literals;

CodexChildSpec launch_for(const std::filesystem::path& program) {
  CodexChildSpec launch;
  launch.program = program;
  return launch;
}

// Starts `program`, sends one request `method` and returns its outcome.
Result<json::Value> one_request(const std::filesystem::path& program, std::chrono::milliseconds limit = 5s,
                                std::uint64_t id = 1) {
  return run_task([&]() -> awaitable<Result<json::Value>> {
    auto session = co_await start_codex_app_server(launch_for(program));
    if (!session) co_return fail(session.error());
    // Sets the number of the next request, so that a script can send other ids as strays. The
    // handshake is skipped: the scripts read the request as their first line.
    session->next_request_id = id;
    auto result = co_await codex_request(*session, "thread/start", json::Value::object(), limit);
    co_await kill_codex_app_server(*session);
    co_return result;
  });
}

TEST(CodexAppServer, TheHandshakeAnswersTheChildsRequestsAndHoldsItsNotificationsBack) {
  test::TempDir folder;
  // The child sends a notification, a request and a message whose id is null before it answers
  // initialize. It waits for the reply to req-7 first, so a client that put that reply off until
  // initialize was answered would leave both sides waiting.
  const auto program = write_script(folder.path(), "codex", R"(echo "$*" > "$(dirname "$0")/argv"
read -r line
echo '{"method":"first/notification","params":{}}'
echo '{"id":"req-7","method":"item/permissions/requestApproval","params":{}}'
echo '{"id":null,"method":"second/notification"}'
read -r answer
printf '%s\n%s\n' "$line" "$answer" > "$(dirname "$0")/exchange"
echo '{"id":1}'
read -r line
printf '%s\n' "$line" >> "$(dirname "$0")/exchange"
echo '{"method":"after/initialized"}'
sleep 30
)");
  const auto lines = run_task([&]() -> awaitable<std::vector<std::string>> {
    std::vector<std::string> taken;
    auto session = co_await start_codex_app_server(launch_for(program));
    if (!session) co_return std::vector<std::string>{session.error()};
    auto initialized = co_await initialize_codex_app_server(*session);
    if (!initialized) co_return std::vector<std::string>{initialized.error()};
    // The two messages held back come first, in the order they arrived, and then the line sent
    // after the handshake. A message with a null id is handed on like a notification, not
    // answered.
    for (int i = 0; i < 3; ++i) {
      auto line = co_await next_codex_message(*session, 1s);
      taken.push_back(line ? *line : line.error());
    }
    co_await kill_codex_app_server(*session);
    co_return taken;
  });
  ASSERT_EQ(lines.size(), 3u) << lines.front();
  EXPECT_EQ(lines[2], R"({"method":"after/initialized"})");
  EXPECT_EQ(lines[0], R"({"method":"first/notification","params":{}})");
  EXPECT_EQ(lines[1], R"({"id":null,"method":"second/notification"})");
  EXPECT_EQ(test::read_file(folder / "argv"), "app-server --disable plugins --listen stdio://\n");
  // The script writes its last entry before it prints after/initialized, so the file is complete
  // once that line has been taken.
  EXPECT_EQ(test::read_file(folder / "exchange"),
            std::string(R"({"id":1,"method":"initialize","params":{"capabilities":{"experimentalApi":true},)"
                        R"("clientInfo":{"name":"orvane","title":"Orvane","version":")") +
                kAppVersion + "\"}}}\n" + R"({"id":"req-7","result":{"permissions":{},"scope":"turn"}})" + "\n" +
                R"({"method":"initialized"})" + "\n");
}

TEST(CodexAppServer, ResponsesToTheWaitingRequest) {
  struct Row {
    const char* name;
    std::string replies;  // what the child prints after reading the request with id 3
    std::optional<json::Value> result;
    std::string error;
  };
  // The ids 2, 3.0, "3" and -3 do not match the number 3, and an array is passed over too. The
  // mere presence of error makes a failure, even as null beside a result. Five million bytes on
  // standard error are more than a pipe normally holds, so they must be drained during the wait or
  // the child would never reach its answer. 41943040 bytes are 40 MiB, over the limit of 32.
  const std::vector<Row> rows = {
      {"other ids are dropped", R"(echo '{"id":2,"result":"two"}'; echo '{"id":3.0,"result":"float"}'
echo '{"id":"3","result":"text"}'; echo '{"id":-3}'; echo '[1]'; echo '{"id":3,"result":"three"}')",
       json::Value("three"), ""},
      {"no result is null", R"(echo '{"id":3}')", json::Value(), ""},
      {"a line end with a carriage return", R"(printf '{"id":3,"result":5}\r\n')", json::Value(5), ""},
      {"error with a message", R"(echo '{"id":3,"error":{"message":"boom"}}')", std::nullopt, "thread/start: boom"},
      {"error without a message", R"(echo '{"id":3,"error":{}}')", std::nullopt,
       "thread/start: Codex app-server request failed"},
      {"error null", R"(echo '{"id":3,"error":null,"result":1}')", std::nullopt,
       "thread/start: Codex app-server request failed"},
      {"a blank line", R"(echo '   ')", std::nullopt, "解析 Codex app-server 响应失败: "},
      {"the child exits", "exit 0", std::nullopt, "Codex app-server 已退出"},
      {"megabytes on standard error", R"(head -c 5000000 /dev/zero >&2; echo '{"id":3,"result":true}')",
       json::Value(true), ""},
      {"a line of 40 MiB", R"(head -c 41943040 /dev/zero | tr '\0' a)", std::nullopt,
       "读取 Codex app-server 响应失败: line longer than 32 MiB"},
  };
  for (const auto& row : rows) {
    test::TempDir folder;
    const auto program = write_script(folder.path(), "codex", "read -r line\n" + row.replies + "\nsleep 30\n");
    const auto outcome = one_request(program, 5s, 3);
    if (row.result) {
      ASSERT_TRUE(outcome) << row.name << ": " << outcome.error();
      EXPECT_EQ(*outcome, *row.result) << row.name;
    } else {
      ASSERT_FALSE(outcome) << row.name;
      // Only the start is compared, because the parser's own words may follow it; the cut at 200
      // keeps a huge text out of the report.
      EXPECT_TRUE(outcome.error().starts_with(row.error)) << row.name << ": " << outcome.error().substr(0, 200);
    }
  }
}

// A child that exits says why on its standard error: the log keeps its last
// words, credentials redacted, and drops what came long before them.
TEST(CodexAppServer, AnExitLogsTheEndOfTheChildsStandardError) {
  test::TempDir folder;
  // The 20000 letters come first and must be cut down, while the last two lines stay. The key in
  // the last one shows whether redaction reaches the logged text.
  const auto program = write_script(folder.path(), "codex", R"(read -r line
head -c 20000 /dev/zero | tr '\0' x >&2
printf '\nfirst words\n' >&2
echo 'Error: cannot read /etc/codex/config.toml for key sk-abcdefghijklmnopqrstuvwx' >&2
exit 1
)");
  log::Capture capture;
  EXPECT_EQ(one_request(program).error(), "Codex app-server 已退出");
  std::vector<std::string> exits;
  for (const auto& line : capture.messages())
    if (line.starts_with("[CodexRuntime] App-server exited")) exits.push_back(line);
  ASSERT_EQ(exits.size(), 1u) << ::testing::PrintToString(capture.messages());
  EXPECT_TRUE(exits[0].ends_with("first words\nError: cannot read /etc/codex/config.toml for key [REDACTED]")) << exits[0];
  // Allows 100 characters on top of the tail for the log line's own words.
  EXPECT_LT(exits[0].size(), kCodexStderrTail + 100);
}

TEST(CodexAppServer, EveryLineRestartsTheTimeLimitAndSilenceEndsIt) {
  test::TempDir folder;
  // Six pauses of 0.3 s add up to 1.8 s, beyond the 1 s limit, but no single silence reaches it.
  // Messages that are not the answer restart the limit too.
  const auto chatty = write_script(folder.path(), "chatty", R"(read -r line
for i in 1 2 3 4 5 6; do sleep 0.3; echo '{"method":"turn/progress"}'; done
echo '{"id":1,"result":"late but in time"}'
sleep 30
)");
  EXPECT_EQ(one_request(chatty, 1s).value(), json::Value("late but in time"));
  const auto silent = write_script(folder.path(), "silent", "read -r line\nsleep 30\n");
  EXPECT_EQ(one_request(silent, 300ms).error(), "等待 Codex app-server 响应超时");
}

TEST(CodexAppServer, RequestIdsCountUpAndTheChildGetsTheSpecsEnvironment) {
  test::TempDir folder;
  // The shell form with -unset prints that word only when the variable does not exist, so an empty
  // one is told apart. Both requests are on file before the second answer goes out, so the test
  // can read them afterwards.
  const auto program = write_script(folder.path(), "codex", R"(read -r first
read_first="$first"
echo '{"id":1,"result":1}'
read -r second
printf '%s\n%s\n' "$read_first" "$second" > "$(dirname "$0")/requests"
printf '{"id":2,"result":"%s|%s|%s|%s|%s"}\n' "$HTTP_PROXY" "$https_proxy" "$CODEX_HOME" "$HOME" "${CODEX_EXEC_SERVER_URL-unset}"
sleep 30
)");
  test::ScopedEnv exec_server("CODEX_EXEC_SERVER_URL", "http://exec");
  test::ScopedEnv inherited("https_proxy", "http://ours");
  CodexChildSpec launch = launch_for(program);
  // HTTP_PROXY is both removed and set and arrives with the set value, so a removal does not
  // cancel a setting; https_proxy is only removed and arrives empty, although the parent has it.
  launch.env.removed = {"HTTP_PROXY", "https_proxy"};
  launch.env.set = {{"HTTP_PROXY", "http://127.0.0.1:7890"}};
  launch.codex_home = folder / "codex-home";
  launch.home = folder / "home";
  launch.remove_exec_server_variables = true;
  const auto second = run_task([&]() -> awaitable<Result<json::Value>> {
    auto session = co_await start_codex_app_server(std::move(launch));
    if (!session) co_return fail(session.error());
    (void)co_await codex_request(*session, "a", json::Value::object(), 5s);
    json::Value params{{"x", 1}};
    auto result = co_await codex_request(*session, "b", std::move(params), 5s);
    co_await kill_codex_app_server(*session);
    co_return result;
  });
  EXPECT_EQ(second.value(), json::Value("http://127.0.0.1:7890||" + (folder / "codex-home").string() + "|" +
                                        (folder / "home").string() + "|unset"));
  EXPECT_EQ(test::read_file(folder / "requests"),
            "{\"id\":1,\"method\":\"a\",\"params\":{}}\n{\"id\":2,\"method\":\"b\",\"params\":{\"x\":1}}\n");
}

TEST(CodexAppServer, AProgramThatCannotStartAndAKilledOne) {
  const auto missing = one_request("/nonexistent/codex");
  EXPECT_EQ(missing.error(), "启动 Codex app-server 失败: No such file or directory (os error 2)");

  test::TempDir folder;
  // exec replaces the shell, so the recorded pid is that of the sleeping process itself. The test
  // waits until the pid is on file before it kills the child, or it might have nothing to look up.
  const auto program = write_script(folder.path(), "codex", "echo $$ > \"$(dirname \"$0\")/pid\"\nexec sleep 60\n");
  run_task([&]() -> awaitable<bool> {
    auto session = co_await start_codex_app_server(launch_for(program));
    if (!session) co_return false;
    while (test::read_file(folder / "pid").empty()) co_await core::runtime::sleep(10ms);
    co_await kill_codex_app_server(*session);
    co_return true;
  });
  EXPECT_TRUE(test::process_gone(std::stoi(test::read_file(folder / "pid"))));
}

// Approvals are declined in a form that depends on the method: a decision, an action or an empty
// set of permissions. Tool calls and the unknown method get a text with success false, so the
// child is told why nothing was done.
TEST(CodexAppServer, PolicyAnswersByMethod) {
  const auto text_answer = [](const std::string& text) {
    return json::Value{{"contentItems", json::Value::array({{{"type", "inputText"}, {"text", text}}})}, {"success", false}};
  };
  EXPECT_EQ(codex_policy_response("item/tool/call"),
            text_answer("Codex tool call arrived before the Orvane tool bridge was ready."));
  EXPECT_EQ(codex_policy_response("item/tool/requestUserInput"), json::parse(R"({"answers":{}})").value());
  EXPECT_EQ(codex_policy_response("mcpServer/elicitation/request"), json::parse(R"({"action":"decline"})").value());
  EXPECT_EQ(codex_policy_response("item/commandExecution/requestApproval"), json::parse(R"({"decision":"decline"})").value());
  EXPECT_EQ(codex_policy_response("item/fileChange/requestApproval"), json::parse(R"({"decision":"decline"})").value());
  EXPECT_EQ(codex_policy_response("item/permissions/requestApproval"),
            json::parse(R"({"permissions":{},"scope":"turn"})").value());
  EXPECT_EQ(codex_policy_response("x/y"), text_answer("Unsupported Codex app-server request: x/y"));
}

TEST(CodexAppServer, TraceEventsAreRedacted) {
  std::vector<LocalCodexTraceEvent> events;
  const json::Value params{{"api_key", "sk-secretsecretsecretsecret"}, {"text", "hi"}};
  push_codex_trace_event(events, "thread/start", "client_request", std::nullopt, &params);
  push_codex_trace_event(events, "thread/start", "client_response", 12, nullptr, nullptr,
                         "failed with Bearer abcdefghijklmnop");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_NE((*events[0].params)["api_key"], params["api_key"]);
  EXPECT_EQ((*events[0].params)["text"], "hi");
  EXPECT_EQ(events[1].duration_ms, 12u);
  EXPECT_EQ(events[1].error->find("abcdefghijklmnop"), std::string::npos);
  // A null pointer for params leaves the field empty instead of storing a JSON null.
  EXPECT_FALSE(events[1].params.has_value());
}

}  // namespace
}  // namespace orvane::agent::codex
