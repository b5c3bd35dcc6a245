// The Gemini key travels in the request's query. Whatever happens to the
// request (the service refuses it, nobody answers, it succeeds), the key is
// in no error text, no line of the log file and no answer of the test command.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "ai/correction_test.h"
#include "ai/corrector/correction_entry.h"
#include "config/app_config_reader.h"
#include "core/config_dir.h"
#include "log/logging_setup.h"
#include "net/run_task.h"
#include "net/transport_errors.h"
#include "support/fake_language_model_server.h"
#include "support/files.h"
#include "support/temp_dir.h"
#include "provider_kind.h"

namespace orvane::ai {
namespace {

using test::FakeLanguageModelServer;
using test::HttpReply;
using test::LmWire;

// Letters and digits only, so URL encoding leaves the key unchanged and a plain search finds it in
// a logged query too.
constexpr std::string_view kKey = "AIzaSyDummyGeminiKey0000";

// Takes one key through a refusal, a success, an unreachable address and the test command, and
// reads the log file only after all four.
TEST(GeminiKeyInLogs, StaysOutOfErrorsTheLogFileAndTheTestAnswer) {
  test::TempDir home;
  log::LoggingSetup setup;
  setup.config_dir = [&home] { return core::app_config_dir_in(home.path()); };
  // Answers for the one variable the test sets and reports others as unset, so the machine's own
  // environment does not decide the log level.
  setup.env = [](const char* name) -> std::optional<std::string> {
    if (std::string_view(name) == "ORVANE_LOG") return "debug";
    return std::nullopt;
  };
  setup.console = std::tmpfile();
  ASSERT_TRUE(log::init_logging(setup));

  core::runtime::Runtime runtime{net::testing::two_workers()};
  FakeLanguageModelServer server;
  // The replies are used in order: the 400 for the first call, the good answer for the second.
  // Were the 400 retried, the first call would take the good answer and the refusal check would
  // fail.
  server.reply(LmWire::gemini, HttpReply::json(R"({"error":{"code":400,"message":"API key not valid."}})", 400));
  server.answer_tool_call(LmWire::gemini, "好");
  auto correct = [&](std::string endpoint) {
    const auto request = new_correction_request(
        *kind_of("gemini"), {.model = "gemini-3.5-flash", .endpoint = endpoint, .api_key = std::string(kKey)},
        true);
    return net::testing::run_task(runtime, [&] { return correct_with_transport_recovery(request, "今天天汽很好"); });
  };
  const auto refused = correct(server.gemini_base_url());
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message, "API key not valid.");
  EXPECT_TRUE(correct(server.gemini_base_url()).has_value());
  // Port 1 of this machine: nobody listens, so the client's own error names the URL.
  const auto unreachable = correct("http://127.0.0.1:1/v1beta");
  ASSERT_FALSE(unreachable.has_value());
  EXPECT_EQ(unreachable.error().message.find(kKey), std::string::npos) << unreachable.error().message;
  // Stricter than the check above: the query itself must be gone, so a URL with a masked key would
  // fail here.
  EXPECT_EQ(unreachable.error().message.find("?key"), std::string::npos) << unreachable.error().message;

  // The test command reads its provider from the configuration, so the key enters by another way
  // than in the calls above. The unreachable endpoint makes it fail with the client's own error.
  auto config = config::read_app_config_value(nlohmann::json::parse(
      R"({"ai":{"correction":{"provider":"gemini"},"providers":{"gemini":{"endpoint":"http://127.0.0.1:1/v1beta",)"
      R"("api_key":")" + std::string(kKey) + R"(","model":"gemini-3.5-flash"}}}})"));
  ASSERT_TRUE(config) << config.error();
  const auto answer = net::testing::run_task(runtime, [&] { return test_ai_correction(*config, std::nullopt, {}); });
  ASSERT_FALSE(answer.has_value());
  // Searching backwards from position 0 can match only at the start, so this is a prefix check.
  EXPECT_EQ(answer.error().rfind("测试失败: ", 0), 0u) << answer.error();
  EXPECT_EQ(answer.error().find(kKey), std::string::npos) << answer.error();

  // Must come before the files are read, or lines still waiting to be written would escape the
  // search.
  log::flush_logging();
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(home / "Orvane" / "logs")) {
    const std::string text = test::read_file(entry.path());
    // Proves that the file covers the Gemini requests; an empty log would pass the key check
    // without showing anything.
    EXPECT_NE(text.find("[AI] Gemini request to "), std::string::npos) << "the requests were logged";
    EXPECT_EQ(text.find(kKey), std::string::npos) << text;
    ++files;
  }
  // Also catches an empty directory, where the loop body and its checks would not run.
  EXPECT_EQ(files, 1u);
}

}  // namespace
}  // namespace orvane::ai
