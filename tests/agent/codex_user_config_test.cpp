#include "agent/codex/codex_user_config.h"

#include <gtest/gtest.h>

#include "agent/codex/codex_model_catalog.h"
#include "codex_test_kit.h"
#include "json/read_write.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace orvane::agent::codex {
namespace {

using boost::asio::awaitable;
using testing::run_task;
using testing::write_script;

// The servers of the program's own account: the effective configuration and
// every layer in force; an account of another shape names nothing and fails.
TEST(CodexUserConfig, TheServersOfEveryLayerInForce) {
  struct Row {
    const char* account;
    std::optional<std::vector<std::string>> names;  // none: an error
  };
  const std::vector<Row> rows = {
      {R"({"config":{"mcp_servers":{"user":{"command":"a"},"system":{"url":"http://127.0.0.1:9"}}},"origins":{}})",
       std::vector<std::string>{"system", "user"}},
      {R"({"config":{"mcp_servers":{"user":{}}},"layers":[{"name":{"type":"system"},"config":{"mcp_servers":{"only-here":{}}}},
          {"name":{"type":"project"},"disabledReason":"untrusted","config":{"mcp_servers":{"untrusted":{}}}},
          {"name":{"type":"sessionFlags"},"config":null},{"name":{"type":"user"},"config":{"mcp_servers":{"user":{}}}}]})",
       std::vector<std::string>{"only-here", "user"}},
      {R"({"config":{"model":"gpt-5.5"},"layers":null})", std::vector<std::string>{}},
      {R"({"config":{"mcp_servers":null}})", std::vector<std::string>{}},
      {R"({"origins":{}})", std::nullopt},
      {R"({"config":"mcp_servers"})", std::nullopt},
      {R"({"config":{"mcp_servers":["probe"]}})", std::nullopt},
      {R"({"config":{},"layers":{"user":{}}})", std::nullopt},
      {R"({"config":{},"layers":[{"name":{"type":"user"}}]})", std::nullopt},
      {R"({"config":{},"layers":[{"config":{"mcp_servers":"probe"}}]})", std::nullopt},
      {"null", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.account);
    const auto names = codex_mcp_server_names(json::parse(row.account).value());
    if (row.names) {
      ASSERT_TRUE(names.has_value()) << names.error();
      EXPECT_EQ(*names, *row.names);
    } else {
      EXPECT_FALSE(names.has_value());
    }
  }
}

// A thread is confined with the servers the program names for its working
// folder; when the program gives no account the thread is not confined, so
// it must not start.
TEST(CodexUserConfig, AThreadIsConfinedOnlyWithTheProgramsAccount) {
  struct Row {
    const char* answer;  // to config/read
    bool confined;
  };
  const Row rows[] = {
      {R"({"id":1,"result":{"config":{"mcp_servers":{"probe":{"command":"p"}}},"layers":[]}})", true},
      {R"({"id":1,"error":{"message":"unknown method config/read"}})", false},
      {R"({"id":1,"result":{"layers":[]}})", false},
      {"", false},  // the program ends without an answer
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.answer);
    test::TempDir folder;
    const auto program = write_script(folder.path(), "codex",
                                      std::string("read -r line\nprintf '%s\\n' \"$line\" > \"$(dirname \"$0\")/request\"\n") +
                                          (*row.answer ? std::string("echo '") + row.answer + "'\nsleep 30\n" : ""));
    json::Value thread_params = json::Value::object();
    const auto confined = run_task([&]() -> awaitable<Result<void>> {
      CodexChildSpec launch;
      launch.program = program;
      auto session = co_await start_codex_app_server(std::move(launch));
      if (!session) co_return fail(session.error());
      auto outcome = co_await confine_codex_thread(thread_params, *session, folder.path(), codex_model_spec("gpt-5.5"));
      co_await kill_codex_app_server(*session);
      co_return outcome;
    });
    EXPECT_EQ(confined.has_value(), row.confined) << (confined ? "" : confined.error());
    const json::Value request = json::parse(test::read_file(folder / "request")).value();
    EXPECT_EQ(request["method"], "config/read");
    EXPECT_EQ(request["params"], (json::Value{{"cwd", folder.path().string()}, {"includeLayers", true}}));
    if (row.confined) {
      EXPECT_EQ(thread_params["config"]["mcp_servers"], json::parse(R"({"probe":{"enabled":false}})").value());
    } else {
      EXPECT_FALSE(thread_params.contains("config")) << thread_params.dump();
    }
  }
}

}  // namespace
}  // namespace orvane::agent::codex
