/*
 * Assembles the JSON sent to start a thread and a turn, with the input items and tool declarations
 * that go into them. Thread parameters carry the overrides that switch the program's own tools
 * off, plus the developer instructions; turn parameters state the model, folder and sandbox again
 * for the single turn. Both builders treat the optional effort and tier alike, leaving the key out
 * when there is no value. The MCP switch works on parameters already built, since it adds to their
 * "config" object.
 */
#include "agent/codex/codex_params.h"

#include "core/text.h"

namespace orvane::agent::codex {

namespace codex_params {

constexpr std::string_view kBridgeHeading = "# 本地 Codex 工具桥";
constexpr std::string_view kBridgeText =
    "- 本轮运行在Orvane受控 Codex app-server 桥接模式。\n"
    "- 只使用Orvane提供的 dynamic tools 完成桌面助手任务。\n"
    "- 不要依赖 Codex 原生文件修改、shell、MCP 或插件能力；这些能力未授权时会被拒绝。";
constexpr std::string_view kRespondRule =
    "- 需要把正文交给当前应用时，优先直接返回最终正文；普通成功无需额外 respond，动作完成且没有更多正文时直接结束；"
    "拒绝破坏性操作、无法执行或需要用户手动确认时，调用 respond(mode=\"notify\", severity=\"warning\")。";

// Codex's own tools stay off in every run, not only the assistant-chat one:
// with its defaults the model gets a shell and file reads past the app's
// host-file lock, and image viewing, sub-agents, goals, web search and its
// questions to the user. Its apply_patch and tool_search go with the model
// catalogue (codex_model_catalog.h).
json::Value tool_only_overrides() {
  // Each dotted name is one literal key, not a path into nested objects, so "features.shell_tool"
  // must stay a flat member.
  return json::Value{
      {"features.shell_tool", false},    {"features.plugins", false},
      {"features.apps", false},          {"features.hooks", false},
      {"notify", json::Value::array()},  {"skills.include_instructions", false},
      {"skills.bundled.enabled", false}, {"project_root_markers", json::Value::array()},
      {"features.view_image", false},    {"features.multi_agent", false},
      {"features.goals", false},         {"web_search", "disabled"},
      {"tools.experimental_request_user_input.enabled", false},
  };
}

}  // namespace codex_params

// The bridge rules are appended even when the base text is empty; the result then starts with a
// blank line.
std::string codex_developer_instructions(std::string_view base_instructions) {
  std::string text(base_instructions);
  text += "\n\n";
  text += codex_params::kBridgeHeading;
  text += "\n\n";
  text += codex_params::kBridgeText;
  text += "\n";
  text += codex_params::kRespondRule;
  return text;
}

// The two modes differ here only in "environments": tools_only sends an empty array, while
// read_only omits the key. The sandbox and the tool overrides are the same for both.
json::Value build_codex_thread_params(CodexAccessMode mode, const std::filesystem::path& cwd,
                                      const CodexModelSpec& model, std::string_view base_instructions,
                                      json::Value dynamic_tools) {
  json::Value config = codex_params::tool_only_overrides();
  if (!model.reasoning_effort.empty()) config["model_reasoning_effort"] = model.reasoning_effort;
  json::Value params{
      {"model", model.model},
      {"cwd", core::lossy_utf8(cwd.string())},
      {"approvalPolicy", "on-request"},
      {"sandbox", "read-only"},
      {"config", std::move(config)},
      {"serviceName", "Orvane"},
      {"developerInstructions", codex_developer_instructions(base_instructions)},
      {"dynamicTools", std::move(dynamic_tools)},
      {"ephemeral", true},
      {"experimentalRawEvents", true},
      {"persistExtendedHistory", false},
  };
  if (model.service_tier) params["serviceTier"] = *model.service_tier;
  if (mode == CodexAccessMode::tools_only) params["environments"] = json::Value::array();
  return params;
}

void switch_off_codex_mcp_servers(json::Value& thread_params, const std::vector<std::string>& servers) {
  // Looking up "mcp_servers" below creates it, so without this return an empty list would leave a
  // null member in the config. One server "files" gives {"files": {"enabled": false}}.
  if (servers.empty()) return;
  json::Value& off = thread_params["config"]["mcp_servers"];
  for (const auto& name : servers) off[name] = json::Value{{"enabled", false}};
}

// Spellings differ from the thread's: the effort is "effort" here but "model_reasoning_effort" in
// the thread's config, and the sandbox is an object of type "readOnly" rather than the string
// "read-only".
json::Value build_codex_turn_params(CodexAccessMode mode, std::string_view thread_id, json::Value input,
                                    const std::filesystem::path& cwd, const CodexModelSpec& model) {
  json::Value params{
      {"threadId", std::string(thread_id)},
      {"input", std::move(input)},
      {"cwd", core::lossy_utf8(cwd.string())},
      {"model", model.model},
      {"approvalPolicy", "on-request"},
      {"sandboxPolicy", {{"type", "readOnly"}, {"networkAccess", false}}},
  };
  if (!model.reasoning_effort.empty()) params["effort"] = model.reasoning_effort;
  if (model.service_tier) params["serviceTier"] = *model.service_tier;
  if (mode == CodexAccessMode::tools_only) params["environments"] = json::Value::array();
  return params;
}

json::Value codex_turn_input_items(std::string_view text, const std::vector<CodexTurnImage>& images,
                                   const std::filesystem::path& base_dir) {
  json::Value items = json::Value::array({{{"type", "text"}, {"text", std::string(text)}}});
  for (const auto& image : images) {
    // The copy into a string is needed: value_or returns a temporary, and the trimmed text would
    // otherwise point into it after it is gone.
    const std::string path(core::trim_white_space(image.path.value_or("")));
    if (!path.empty()) {
      const std::filesystem::path file(path);
      // A relative path is joined to the base folder: "shots/a.png" under "/tmp/run" becomes
      // "/tmp/run/shots/a.png". Whether the file exists is not checked here.
      items.push_back({{"type", "localImage"},
                       {"path", core::lossy_utf8((file.is_absolute() ? file : base_dir / file).string())}});
      // A path wins over data, so an image carrying both is sent once, as a local file.
      continue;
    }
    const std::string_view data = core::trim_white_space(image.base64_data);
    // An image whose path and data are both blank adds nothing, so the list can be shorter than
    // the images plus the text item.
    if (!data.empty()) items.push_back({{"type", "image"}, {"url", "data:image/jpeg;base64," + std::string(data)}});
  }
  return items;
}

json::Value codex_dynamic_tool_specs(const std::vector<ToolDefinition>& definitions) {
  // Starting from an array makes an empty definition list come out as [] and not as null.
  json::Value entries = json::Value::array();
  for (const auto& definition : definitions) {
    entries.push_back({{"name", definition.name},
                     {"description", definition.description},
                     {"inputSchema", serialize_json_schema(definition.parameters)}});
  }
  return entries;
}

}  // namespace orvane::agent::codex
