// A learning run with the local Codex provider over the test kit's fake
// Codex program: the screenshots reach it as local images, the six learning
// tools as its dynamic tools, and the tools it calls do the learning.
#include <gtest/gtest.h>

#include <fstream>

#include "codex_bridge/codex_bridge_kit.h"
#include "learning_run_fixture.h"

namespace orvane::total_recall::learning_run {
namespace {

using namespace agent::codex::testing;
using json::Value;

// The app-server's requests are kept, one per line, beside the program.
const std::string kKeepsStartUp =
    "read -r l; printf '%s\\n' \"$l\" >> \"$0.requests\"; echo '{\"id\":1,\"result\":{}}'; read -r l\n"
    "read -r l; printf '%s\\n' \"$l\" >> \"$0.requests\"; echo '{\"id\":2,\"result\":{\"config\":{}}}'\n"
    "read -r l; printf '%s\\n' \"$l\" >> \"$0.requests\"; echo '{\"id\":3,\"result\":{\"thread\":{\"id\":\"th\"}}}'\n"
    "read -r l; printf '%s\\n' \"$l\" >> \"$0.requests\"; echo '{\"id\":4,\"result\":{\"turn\":{\"id\":\"tu\"}}}'\n";

std::string tool_call(int id, std::string tool, Value arguments) {
  return json::write_compact(Value{{"id", id},
                                   {"method", "item/tool/call"},
                                   {"params",
                                    {{"threadId", "th"},
                                     {"turnId", "tu"},
                                     {"callId", "c" + std::to_string(id)},
                                     {"tool", std::move(tool)},
                                     {"arguments", std::move(arguments)}}}});
}

class CodexLearning : public test_fixture::LearningRunFixture {
 protected:
  CodexLearning() {
    services.resolve_model = []() -> Result<ai::TotalRecallModelSettings> {
      ai::TotalRecallModelSettings settings;
      settings.model = "gpt-5.5";
      settings.provider = "local_codex";
      return settings;
    };
  }

  // The requests the app-server read, by method.
  Value request(std::string_view method) const {
    std::ifstream in((codex.bin / "codex").string() + ".requests");
    for (std::string line; std::getline(in, line);) {
      Value message = json::parse(line).value();
      if (message.value("method", std::string()) == method) return message["params"];
    }
    return Value();
  }

  FakeCodexProgram codex;
};

TEST_F(CodexLearning, TheFakeCodexLearnsThroughTheSixToolsFromLocalImages) {
  const std::string id = segment().segment_id;
  codex.working(
      kKeepsStartUp + say({tool_call(9, "read_memory_document", {{"document", "dictionary"}})}) + kAwaitAnswer +
      say({tool_call(10, "write_episode_summary",
                     {{"segment_id", id}, {"run_id", "r"}, {"summary", "用户在项目群里发了消息。"}})}) +
      kAwaitAnswer +
      say({tool_call(11, "learn_dictionary",
                     {{"segment_id", id},
                      {"ops", {{{"type", "add_replacement"},
                                {"from", "欧文"},
                                {"to", "Orvane"},
                                {"evidence_ids", ids},
                                {"reason", "语音草稿写成欧文，用户发送时改成了 Orvane"}}}}})}) +
      kAwaitAnswer +
      say({notification("thread/tokenUsage/updated",
                        R"({"turnId":"tu","tokenUsage":{"last":{"inputTokens":11,"outputTokens":3}}})"),
           delta("a", "学习完成"), completed()}));

  const auto detail = run().value();
  EXPECT_EQ(detail.status, "completed");
  ASSERT_EQ(detail.memory_writes.size(), 1u);
  EXPECT_EQ(detail.memory_writes[0].target, "memory://dictionary.md");
  EXPECT_EQ(detail.steps[4].detail, "已写入长期记忆 1 条");
  EXPECT_EQ(detail.summary, "用户在项目群里发了消息。");
  const auto usage = stored_run().usage.value();
  EXPECT_EQ(usage.input_tokens, 11u);
  EXPECT_EQ(usage.output_tokens, 3u);
  EXPECT_EQ(usage.total_tokens, 14u);
  EXPECT_EQ(usage.llm_calls, 1u);
  EXPECT_EQ(usage.tool_calls, 3u);

  std::vector<std::string> tools;
  const Value thread = request("thread/start");
  for (const Value& tool : thread["dynamicTools"]) tools.push_back(tool["name"].get<std::string>());
  EXPECT_EQ(tools, (std::vector<std::string>{"read_episode", "read_memory_document", "write_episode_summary",
                                             "learn_dictionary", "read_knowledge_note", "update_knowledge_note"}));
  // The text, then each screenshot by its file, in selection order.
  const Value input = request("turn/start")["input"];
  ASSERT_EQ(input.size(), 3u) << input.dump();
  EXPECT_EQ(input[0]["type"], "text");
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(input[i + 1]["type"], "localImage");
    const auto expected = config / ("memory/.total-recall/assets/2024-05-01/" + ids[i] + ".jpg");
    EXPECT_EQ(input[i + 1]["path"], expected.string());
  }
}

}  // namespace
}  // namespace orvane::total_recall::learning_run
