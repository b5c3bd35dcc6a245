// The registry of one run: registration order, the sliding call limit on the
// runtime's virtual clock, and the shaping of every successful result.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "agent_tools/tool_registry.h"
#include "core/runtime/runtime.h"
#include "core/runtime/time.h"
#include "core/text.h"
#include "log/log.h"

namespace orvane::agent {
namespace {

using namespace std::chrono_literals;
using json::Value;

// A tool answering with a fixed result after `work` of (virtual) time.
std::shared_ptr<const AgentTool> fixed_tool(std::string name, ToolOutcome outcome,
                                            std::chrono::milliseconds work = 0ms, std::string description = "") {
  return make_declared_tool(ToolDefinition{std::move(name), std::move(description), schema_object({}, {})},
                            [outcome = std::move(outcome), work](Value, std::shared_ptr<ToolContext>) -> ToolExecution {
                              const ToolOutcome answer = outcome;
                              const auto duration = work;
                              if (duration > 0ms) co_await core::runtime::sleep(duration);
                              co_return answer;
                            });
}

// `chars` characters of `c` in lines of 99 and a line break, so no line counts as binary.
std::string lines_of(std::size_t chars, std::string_view c) {
  std::string text;
  for (std::size_t i = 1; i <= chars; ++i) text += i % 100 == 0 ? std::string_view("\n") : c;
  return text;
}

ToolOutcome text_result(std::string output, bool truncated = false) {
  return ToolResult{.title = "t", .output = std::move(output), .preview = "p", .truncated = truncated, .duration_ms = 999};
}

class Registry : public ::testing::Test {
 protected:
  ToolOutcome call(ToolRegistry& registry, std::string name) {
    auto task = runtime_.spawn(registry.execute_registered_tool(std::move(name), Value::object(), context_));
    runtime_.run_until_idle();
    while (!task.is_finished()) runtime_.advance(1ms);  // the tool's own work, in virtual time
    auto joined = std::move(task).join();
    EXPECT_TRUE(joined);
    return std::move(*joined);
  }
  core::runtime::Runtime runtime_{{.worker_threads = 0, .virtual_time = true}};
  std::shared_ptr<ToolContext> context_ = std::make_shared<ToolContext>();
};

TEST_F(Registry, ReRegistrationKeepsTheFirstPlace) {
  ToolRegistry registry;
  registry.register_agent_tool(fixed_tool("read_file", text_result("a")));
  registry.register_agent_tool(fixed_tool("shell", text_result("old"), 0ms, "first"));
  registry.register_agent_tool(fixed_tool("plan", text_result("c")));
  registry.register_agent_tool(fixed_tool("shell", text_result("new"), 0ms, "second"));
  const auto definitions = registry.collect_tool_definitions();
  ASSERT_EQ(definitions.size(), 3u);
  EXPECT_EQ(definitions[1].name, "shell");
  EXPECT_EQ(definitions[1].description, "second");
  EXPECT_EQ(call(registry, "shell")->output, "new");
  EXPECT_EQ(call(registry, "Shell").error(), "Unknown tool: Shell");
}

TEST_F(Registry, FiftyCallsInSixHundredSeconds) {
  ToolRegistry registry;
  registry.register_agent_tool(fixed_tool("plan", text_result("ok")));
  runtime_.advance(1000s);  // a clock that has run for less than the window cuts at "now"
  for (int i = 0; i < 100; ++i) EXPECT_EQ(call(registry, "nope").error(), "Unknown tool: nope");  // no slot taken
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(call(registry, "plan")) << i;
    if (i == 0) runtime_.advance(10s);
  }
  EXPECT_EQ(call(registry, "plan").error(), "Rate limit: 50 tool calls in 600 seconds (max 50). Please slow down.");
  runtime_.advance(590s);  // the oldest call is now exactly 600 s old
  EXPECT_TRUE(call(registry, "plan"));
  EXPECT_EQ(call(registry, "plan").error(), "Rate limit: 50 tool calls in 600 seconds (max 50). Please slow down.");
  runtime_.advance(10s);  // the other 49 leave the window together
  for (int i = 0; i < 49; ++i) ASSERT_TRUE(call(registry, "plan")) << i;
}

TEST_F(Registry, ResultsAreTimedSanitisedAndTrimmed) {
  log::Capture capture;
  ToolRegistry registry;
  const std::string cjk = lines_of(16000, "字");  // 47,520 bytes
  const std::string data_url = "see data:image/png;base64," + std::string(300, 'A');
  registry.register_agent_tool(fixed_tool("read_file", text_result(lines_of(30000, "r"), true), 1234ms));
  registry.register_agent_tool(fixed_tool("read_knowledge_note", text_result(lines_of(30000, "k"))));
  registry.register_agent_tool(fixed_tool("exact", text_result(lines_of(16000, "e"))));
  registry.register_agent_tool(fixed_tool("over", text_result(lines_of(16001, "o"))));
  registry.register_agent_tool(fixed_tool("cjk", text_result(cjk)));
  registry.register_agent_tool(fixed_tool("data", text_result(data_url)));
  registry.register_agent_tool(fixed_tool("failing", std::unexpected(std::string(20000, 'x')), 50ms));

  auto paged = call(registry, "read_file");
  EXPECT_EQ(paged->output.size(), 30000u);
  EXPECT_TRUE(paged->truncated);
  EXPECT_EQ(paged->duration_ms, 1234u);

  auto note = call(registry, "read_knowledge_note");
  EXPECT_TRUE(note->truncated);
  EXPECT_LE(core::count_chars(note->output), 24000u);  // the head ends at a line break
  EXPECT_THAT(note->output, ::testing::EndsWith("(Output truncated: 30000 \u2192 24000 chars)"));
  EXPECT_EQ(note->duration_ms, 0u);  // whatever the tool said

  auto exact = call(registry, "exact");
  EXPECT_TRUE(exact->output == lines_of(16000, "e"));
  EXPECT_FALSE(exact->truncated);
  auto over = call(registry, "over");
  EXPECT_TRUE(over->truncated);
  EXPECT_THAT(over->output, ::testing::EndsWith("(Output truncated: 16001 \u2192 16000 chars)"));
  EXPECT_TRUE(call(registry, "cjk")->output == cjk);
  EXPECT_EQ(call(registry, "data")->output, "see [base64 data removed]");
  EXPECT_TRUE(call(registry, "failing").error() == std::string(20000, 'x'));

  EXPECT_THAT(capture.messages(), ::testing::Contains("[Tool] read_file finished in 1234ms"));
  EXPECT_THAT(capture.messages(), ::testing::Not(::testing::Contains(::testing::HasSubstr("failing"))));
}

TEST_F(Registry, OutputLimitsFollowTheModel) {
  log::Capture capture;
  ToolRegistry registry;
  EXPECT_EQ(registry.max_output_chars(), 16000u);
  EXPECT_EQ(registry.read_file_max_output_chars(), 24000u);
  registry.set_tool_output_limits("some-unknown-model");
  EXPECT_EQ(registry.max_output_chars(), 16000u);
  EXPECT_EQ(registry.read_file_max_output_chars(), 24000u);
  ToolContext context;
  apply_tool_output_limits(context, "some-unknown-model");
  EXPECT_EQ(context.read_file_max_output_chars, 24000u);
  EXPECT_EQ(capture.messages(),
            std::vector<std::string>(2, "[ToolRegistry] Model 'some-unknown-model' context=32K \u2192 max_output_chars=16000, "
                                        "read_file_max_output_chars=24000"));
  registry.set_log_enabled(false);
  registry.set_tool_output_limits("x");
  EXPECT_EQ(capture.messages().size(), 2u);
}

// Eight calls at once on worker threads: every one admitted and counted once.
TEST(RegistryConcurrency, EightCallsShareOneRegistry) {
  core::runtime::Runtime runtime{{.worker_threads = 4}};
  auto registry = std::make_shared<ToolRegistry>();
  registry->set_log_enabled(false);
  auto executions = std::make_shared<std::atomic<int>>(0);
  registry->register_agent_tool(make_declared_tool(
      ToolDefinition{"count", "", schema_object({}, {})}, [executions](Value, std::shared_ptr<ToolContext>) -> ToolExecution {
        auto counter = executions;
        counter->fetch_add(1);
        co_return ToolResult{.title = "count", .output = std::string(20000, ' ')};
      }));
  auto context = std::make_shared<ToolContext>();
  for (int round = 0; round < 10; ++round) {
    std::vector<core::runtime::TaskHandle<ToolOutcome>> calls;
    for (int i = 0; i < 8; ++i) calls.push_back(runtime.spawn(registry->execute_registered_tool("count", Value::object(), context)));
    int admitted = 0;
    int refused = 0;
    for (auto& handle : calls) {
      auto outcome = std::move(handle).join();
      ASSERT_TRUE(outcome);
      if (*outcome) {
        ++admitted;
        EXPECT_TRUE((*outcome)->truncated);
      } else {
        ++refused;
        EXPECT_THAT(outcome->error(), ::testing::StartsWith("Rate limit: 50 tool calls"));
      }
    }
    EXPECT_EQ(admitted + refused, 8);
    // Unless the machine has been up less than ten minutes, the limit holds at 50.
    if (std::chrono::steady_clock::now().time_since_epoch() >= 600s) {
      EXPECT_EQ(admitted, std::max(0, std::min(8, 50 - round * 8))) << round;
    }
  }
  if (std::chrono::steady_clock::now().time_since_epoch() >= 600s) {
    EXPECT_EQ(executions->load(), 50);
  }
}

}  // namespace
}  // namespace orvane::agent
