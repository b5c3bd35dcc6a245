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
      // A layer above the session's flags: its servers cannot be switched off, so none may be there.
      {R"({"config":{},"layers":[{"name":{"type":"legacyManagedConfigTomlFromFile","file":"/etc/codex/managed_config.toml"},
          "config":{"mcp_servers":{"managed":{"enabled":true}}}}]})",
       std::nullopt},
      {R"({"config":{},"layers":[{"name":{"type":"mdm"},"config":{"mcp_servers":{"managed":{}}}}]})", std::nullopt},
      {R"({"config":{},"layers":[{"name":{"type":"legacyManagedConfigTomlFromFile"},"config":{"model":"gpt-5.5"}},
          {"name":{"type":"user"},"config":{"mcp_servers":{"user":{}}}}]})",
       std::vector<std::string>{"user"}},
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

// A provider whose key comes from a variable of a credential's name (which
// no child of the application gets) is refused with that name.
TEST(CodexUserConfig, AProviderKeyFromAWithheldVariableIsRefusedByName) {
  struct Row {
    const char* account;
    std::optional<std::string> variable;
  };
  const Row rows[] = {
      {R"({"config":{"model_provider":"corp","model_providers":{"corp":{"env_key":"CORP_API_KEY"}}}})", "CORP_API_KEY"},
      {R"({"config":{"model_provider":"corp","model_providers":{"corp":{"env_key":"CORP_ENDPOINT"}}}})", std::nullopt},
      {R"({"config":{"model_provider":"corp","model_providers":{"corp":{"env_key":null}}}})", std::nullopt},
      {R"({"config":{"model_provider":"openai","model_providers":{"corp":{"env_key":"CORP_API_KEY"}}}})", std::nullopt},
      {R"({"config":{"model_provider":null}})", std::nullopt},
      {R"({"config":"x"})", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.account);
    const auto refusal = codex_withheld_key_refusal(json::parse(row.account).value());
    ASSERT_EQ(refusal.has_value(), row.variable.has_value());
    if (row.variable) {
      EXPECT_EQ(*refusal, std::string(kCodexWithheldKeyPrefix) + *row.variable +
                              " 读取密钥，而 Orvane 不把密钥类环境变量交给它启动的程序。请在 Codex 中登录，或改用 Orvane "
                              "授权后重试");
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
