#pragma once
// The params of "thread/start" and "turn/start" for a run on the Codex
// program, its turn's input items, and the application's tools declared to it
// as dynamic tools. Pure functions.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agent/codex/codex_model_spec.h"
#include "agent/wire/tool_types.h"
#include "json/value.h"

namespace orvane::agent::codex {

// `tools_only`: assistant-chat runs, with empty "environments"; `read_only`:
// every other run and the model test. Both switch Codex's own tools off.
enum class CodexAccessMode { tools_only, read_only };

struct CodexTurnImage {
  std::string base64_data;
  std::string media_type;  // not looked at: a data item is always declared JPEG
  std::optional<std::string> path;
};

json::Value build_codex_thread_params(CodexAccessMode mode, const std::filesystem::path& cwd,
                                      const CodexModelSpec& model, std::string_view base_instructions,
                                      json::Value dynamic_tools);
json::Value build_codex_turn_params(CodexAccessMode mode, std::string_view thread_id, json::Value input,
                                    const std::filesystem::path& cwd, const CodexModelSpec& model);
// Switches the named MCP servers of the child's own configuration off in
// the thread: the app's approvals and host-file rules never see their calls.
void switch_off_codex_mcp_servers(json::Value& thread_params, const std::vector<std::string>& servers);
// The text item first (even empty), then one item per image that has a path or data.
json::Value codex_turn_input_items(std::string_view text, const std::vector<CodexTurnImage>& images,
                                   const std::filesystem::path& base_dir);
// One {"name", "description", "inputSchema"} entry per definition, in order.
json::Value codex_dynamic_tool_specs(const std::vector<ToolDefinition>& definitions);

// The developer instructions: the base text, then the bridge's own rules.
std::string codex_developer_instructions(std::string_view base_instructions);

}  // namespace orvane::agent::codex
