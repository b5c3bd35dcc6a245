// Whole runs against @copilotkit/aimock in the Anthropic, Gemini and
// Responses wire formats: a tool call, its result, then the respond answer,
// with the exchanges stored (redacted) in the run record.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "agent_tools/plan_tools.h"
#include "agent_runner/run_fixture.h"
#include "core/runtime/runtime.h"
#include "support/files.h"
#include "support/model_peers.h"
#include "support/runtime_options.h"

namespace orvane::agent::runner_test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class AgentRunPeer : public AgentRunTest {
 protected:
  test::ModelPeer peer = test::ModelPeer::aimock(test::fixture_path("peers/aimock_run"));
  core::runtime::Runtime workers{test::two_workers()};
};

TEST_F(AgentRunPeer, EachWireFormatRunsAToolAndThenResponds) {
  ASSERT_TRUE(peer.started()) << peer.log();
  registry->register_agent_tool(make_respond_tool());
  add_tool("read_file", std::chrono::seconds(0), "buy milk");
  struct Case {
    const char* provider;
    const char* base;
    const char* model;
  };
  const Case cases[] = {{"claude", "/v1", "claude-sonnet-4-5"},
                        {"gemini", "/v1beta", "gemini-2.5-flash"},
                        {"openai", "/v1", "gpt-5.4"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.provider);
    peer.reset_journal();
    config.provider = c.provider;
    config.model = c.model;
    config.base_url = peer.base_url() + c.base;
    config.api_key = "AIzaSy-peer-secret-0123456789";
    auto task = workers.spawn(run_agent(host(), "What does my note say?", config, registry, context, cancel));
    const AgentRunResult result = std::move(task).join().value();
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->output_mode, RespondOutputMode::notify);
    EXPECT_EQ(result->answer_text, "Your note says: buy milk.");
    EXPECT_EQ(result->usage.llm_calls, 2u);
    EXPECT_EQ(result->usage.tool_calls, 1u);

    const AgentRunDetail detail = record(result->run_id);
    ASSERT_EQ(detail.llm_calls.size(), 2u);
    for (const LlmCallTrace& call : detail.llm_calls) {
      EXPECT_EQ(call.status, 200);
      EXPECT_THAT(call.url_redacted, Not(HasSubstr("AIzaSy-peer-secret")));
      EXPECT_TRUE(call.request_body.is_object());
    }
    // The second request carries the tool's result back in the provider's own shape.
    EXPECT_THAT(detail.llm_calls[1].request_body.dump(), HasSubstr("buy milk"));
    std::ifstream file(agent_runs_dir(data_dir.path()) / (result->run_id + ".json"));
    std::stringstream stored;
    stored << file.rdbuf();
    EXPECT_THAT(stored.str(), Not(HasSubstr("AIzaSy-peer-secret"))) << "no key in the stored record";
    EXPECT_EQ(json::parse(peer.journal()).value().size(), 2u);
  }
}

}  // namespace
}  // namespace orvane::agent::runner_test
