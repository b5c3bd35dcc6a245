/*
 * Pins down the JSON sent to the Codex app-server and the rules that fill it. A launch string and
 * an optional effort become a model spec; that spec then feeds the thread parameters, the turn
 * parameters and the model catalogue, so a change to its defaults shows up in all three. The
 * larger results are compared as compact text, where one added, missing or renamed key fails the
 * test.
 */
#include "agent/codex/codex_params.h"

#include <gtest/gtest.h>

#include "agent/codex/codex_model_catalog.h"
#include "agent/codex/codex_model_spec.h"
#include "json/read_write.h"

namespace orvane::agent::codex {
namespace {

TEST(CodexModelSpecs, ModelEffortAndTier) {
  struct Row {
    std::string launch;
    std::optional<std::string_view> effort;
    CodexModelSpec expected;
  };
  // The name is trimmed, and a suffix after the colon is lowered and becomes the effort, with
  // "off" turned into "none". An empty suffix is not split off, so "gpt-5.5:" stays whole. ":high"
  // alone is taken as a model name, but with a separate effort the name falls back to gpt-5.5. A
  // blank effort counts as not given, so "minimal" from the launch string stands.
  const std::vector<Row> rows = {
      {"", std::nullopt, {"gpt-5.5", "low", "priority"}},
      {" gpt-5.4:HIGH ", std::nullopt, {"gpt-5.4", "high", "priority"}},
      {"gpt-5.5:OFF", std::nullopt, {"gpt-5.5", "none", "priority"}},
      {"gpt-5.5:", std::nullopt, {"gpt-5.5:", "low", "priority"}},
      {":high", std::nullopt, {":high", "low", std::nullopt}},
      {":high", "MEDIUM", {"gpt-5.5", "medium", "priority"}},
      {"gpt-5:minimal", "  ", {"gpt-5", "minimal", std::nullopt}},
      {"gpt-4.1", std::nullopt, {"gpt-4.1", "low", std::nullopt}},
  };
  for (const auto& row : rows) EXPECT_EQ(codex_model_spec(row.launch, row.effort), row.expected) << row.launch;
  // The tier starts at version 5.4 and holds for later major versions with or without a minor
  // number; case, an effort suffix and a "-mini" or "-pro" ending do not matter.
  for (const char* model : {"gpt-5.5", "gpt-5.4", "gpt-5.4-mini", "GPT-5.4:low", "gpt-6", "gpt-6-pro", "gpt-7.1"})
    EXPECT_EQ(codex_service_tier_for_model(model), "priority") << model;
  // "gpt-5" is below 5.4, "gpt-5." has no digits after its dot, and "gpt-6o" has a letter attached
  // to its number, so none of them gets a tier.
  for (const char* model : {"gpt-5", "gpt-4o", "gpt-4.1", "gpt-3.5", "gpt-6o", "gpt-5.", "o3"})
    EXPECT_EQ(codex_service_tier_for_model(model), std::nullopt) << model;
}

// Without a tier the serviceTier key is left out altogether, which the exact texts below rely on.
const CodexModelSpec kNoTier{"gpt-5", "medium", std::nullopt};

TEST(CodexParams, ThreadAndTurnForBothAccessModes) {
  const auto tools_only = build_codex_thread_params(CodexAccessMode::tools_only, "/work/space", kNoTier, "BASE",
                                                    json::Value::array());
  // Keys come out in alphabetical order, so the order in which they are set does not matter. The
  // caller's instructions come first, followed by a blank line and the bridge rules.
  EXPECT_EQ(json::write_compact(tools_only),
            R"({"approvalPolicy":"on-request","config":{"features.apps":false,"features.goals":false,)"
            R"("features.hooks":false,"features.multi_agent":false,"features.plugins":false,)"
            R"("features.shell_tool":false,"features.view_image":false,"model_reasoning_effort":"medium",)"
            R"("notify":[],"project_root_markers":[],"skills.bundled.enabled":false,)"
            R"("skills.include_instructions":false,"tools.experimental_request_user_input.enabled":false,)"
            R"("web_search":"disabled"},"cwd":"/work/space",)"
            R"("developerInstructions":"BASE\n\n# 本地 Codex 工具桥\n\n- 本轮运行在Orvane受控 Codex app-server 桥接模式。\n)"
            R"(- 只使用Orvane提供的 dynamic tools 完成桌面助手任务。\n)"
            R"(- 不要依赖 Codex 原生文件修改、shell、MCP 或插件能力；这些能力未授权时会被拒绝。\n)"
            R"(- 需要把正文交给当前应用时，优先直接返回最终正文；普通成功无需额外 respond，动作完成且没有更多正文时直接结束；)"
            R"(拒绝破坏性操作、无法执行或需要用户手动确认时，调用 respond(mode=\"notify\", severity=\"warning\")。",)"
            R"("dynamicTools":[],"environments":[],"ephemeral":true,"experimentalRawEvents":true,"model":"gpt-5",)"
            R"("persistExtendedHistory":false,"sandbox":"read-only","serviceName":"Orvane"})");

  const CodexModelSpec tiered{"gpt-5.5", "low", "priority"};
  const auto read_only =
      build_codex_thread_params(CodexAccessMode::read_only, "/w", tiered, "B", json::Value::array());
  // The key has to be absent here, not empty: the other mode sends an empty list, and the two are
  // told apart on purpose.
  EXPECT_FALSE(read_only.contains("environments"));
  EXPECT_EQ(read_only["serviceTier"], "priority");
  EXPECT_EQ(read_only["config"]["features.shell_tool"], false);  // Codex's own tools are off here too
  EXPECT_EQ(read_only["developerInstructions"].get<std::string>().substr(0, 3), "B\n\n");

  const json::Value input = codex_turn_input_items("hi", {}, "/w");
  // A turn spells things differently from a thread: the effort is a top-level key instead of a
  // config entry, and the sandbox is an object with type "readOnly" instead of the string
  // "read-only".
  EXPECT_EQ(json::write_compact(build_codex_turn_params(CodexAccessMode::tools_only, "th_1", input, "/w", kNoTier)),
            R"({"approvalPolicy":"on-request","cwd":"/w","effort":"medium","environments":[],)"
            R"("input":[{"text":"hi","type":"text"}],"model":"gpt-5",)"
            R"("sandboxPolicy":{"networkAccess":false,"type":"readOnly"},"threadId":"th_1"})");
  const auto turn = build_codex_turn_params(CodexAccessMode::read_only, "th_1", input, "/w", tiered);
  EXPECT_FALSE(turn.contains("environments"));
  EXPECT_EQ(turn["serviceTier"], "priority");
}

TEST(CodexParams, InputItemsKeepTheTextFirst) {
  // The four cases in turn: a relative path is trimmed and joined to the base folder, an absolute
  // path is kept, a blank path falls back to the trimmed inline data, and an entry with neither is
  // dropped.
  const std::vector<CodexTurnImage> images = {
      {"", "image/png", std::string(" shots/a.png ")},
      {"", "image/png", std::string("/abs/b.png")},
      {" QUJD ", "image/png", std::string("  ")},
      {"  ", "image/png", std::nullopt},
  };
  // Four images give three image items, and the text item leads even when the text is empty.
  EXPECT_EQ(json::write_compact(codex_turn_input_items("", images, "/config")),
            R"([{"text":"","type":"text"},{"path":"/config/shots/a.png","type":"localImage"},)"
            R"({"path":"/abs/b.png","type":"localImage"},{"type":"image","url":"data:image/jpeg;base64,QUJD"}])");
}

TEST(CodexParams, DynamicToolsFromDefinitions) {
  ParameterSchema parameters;
  parameters.type = "object";
  // The second definition has no description; it is still sent, as an empty string.
  std::vector<ToolDefinition> definitions{{"read_file", "Reads a file.", parameters}, {"plan", "", parameters}};
  EXPECT_EQ(json::write_compact(codex_dynamic_tool_specs(definitions)),
            R"([{"description":"Reads a file.","inputSchema":{"type":"object"},"name":"read_file"},)"
            R"({"description":"","inputSchema":{"type":"object"},"name":"plan"}])");
  // No definitions give an empty array, not null.
  EXPECT_EQ(codex_dynamic_tool_specs({}), json::Value::array());
}

// Codex sends only the efforts and service tiers its catalogue entry lists,
// and adds its own apply_patch and tool_search unless the entry says not to.
TEST(CodexModelCatalog, OneEntryForTheRunsModelWithoutCodexsOwnTools) {
  struct Row {
    CodexModelSpec model;
    const char* levels;
    const char* tiers;
  };
  // The levels list holds just the effort of the run: "high" from the suffix, then the default
  // "low", then nothing for an empty effort. Only the first model has a service tier, so the other
  // two lists are empty.
  const std::vector<Row> rows = {
      {codex_model_spec("gpt-5.5:high"), R"([{"description":"high","effort":"high"}])",
       R"([{"description":"priority","id":"priority","name":"priority"}])"},
      {codex_model_spec("qwen3-local"), R"([{"description":"low","effort":"low"}])", "[]"},
      {CodexModelSpec{"local", "", std::nullopt}, "[]", "[]"},
  };
  for (const auto& row : rows) {
    const json::Value catalog = build_codex_model_catalog(row.model);
    // This has to stop the test on a mismatch, because the next line indexes the first entry.
    ASSERT_EQ(catalog["models"].size(), 1u);
    const json::Value& entry = catalog["models"][0];
    EXPECT_EQ(entry["slug"], row.model.model);
    EXPECT_EQ(json::write_compact(entry["supported_reasoning_levels"]), row.levels) << row.model.model;
    // The fallback lets an entry without this key match a spec whose effort is empty.
    EXPECT_EQ(entry.value("default_reasoning_level", ""), row.model.reasoning_effort);
    EXPECT_EQ(json::write_compact(entry["service_tiers"]), row.tiers) << row.model.model;
    EXPECT_TRUE(entry["apply_patch_tool_type"].is_null());
    EXPECT_EQ(entry["supports_search_tool"], false);
    EXPECT_FALSE(entry.value("base_instructions", "").empty());
  }
}

}  // namespace
}  // namespace orvane::agent::codex
