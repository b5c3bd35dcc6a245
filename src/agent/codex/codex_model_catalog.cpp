/*
 * Builds a one-entry model catalogue as JSON and ties a thread's parameters down before the thread
 * is started. Confining reads the child's configuration through the live session, refuses when a
 * provider key is withheld, turns the named MCP servers off, writes the catalogue into the run's
 * folder and records its path in the thread's config. The parameters are changed in place, so this
 * belongs after they are built and before "thread/start" is sent; after an error they may be half
 * changed and must not be used.
 */
#include "agent/codex/codex_model_catalog.h"

#include "agent/codex/codex_params.h"
#include "agent/codex/codex_user_config.h"
#include "core/atomic_file.h"
#include "core/runtime/blocking.h"
#include "core/text.h"
#include "json/read_write.h"

namespace orvane::agent::codex {

namespace codex_model_catalog {

constexpr std::string_view kFileName = "codex-model-catalog.json";
// Codex needs base instructions in every entry; the run's own instructions
// follow as developer instructions.
constexpr std::string_view kBaseInstructions = "你是 Orvane 的桌面助手，按开发者指令完成任务。";

}  // namespace codex_model_catalog

// Optional parts shrink to empty arrays instead of vanishing: with effort "low" and no tier the
// entry lists one level, names "low" as the default level and carries an empty "service_tiers". An
// empty effort gives no levels and no default level.
json::Value build_codex_model_catalog(const CodexModelSpec& model) {
  json::Value levels = json::Value::array();
  if (!model.reasoning_effort.empty())
    levels.push_back({{"effort", model.reasoning_effort}, {"description", model.reasoning_effort}});
  json::Value tiers = json::Value::array();
  if (model.service_tier) {
    tiers.push_back({{"id", *model.service_tier}, {"name", *model.service_tier}, {"description", *model.service_tier}});
  }
  json::Value entry{
      {"slug", model.model},
      {"display_name", model.model},
      {"supported_reasoning_levels", std::move(levels)},
      {"default_reasoning_summary", "none"},
      {"shell_type", "disabled"},
      {"visibility", "list"},
      {"supported_in_api", true},
      {"priority", 0},
      {"base_instructions", std::string(codex_model_catalog::kBaseInstructions)},
      {"support_verbosity", false},
      {"truncation_policy", {{"mode", "tokens"}, {"limit", 10000}}},
      {"experimental_supported_tools", json::Value::array()},
      {"input_modalities", json::Value::array({"text", "image"})},
      {"service_tiers", std::move(tiers)},
      // Codex's own tools: none.
      {"apply_patch_tool_type", nullptr},
      {"supports_search_tool", false},
  };
  if (!model.reasoning_effort.empty()) entry["default_reasoning_level"] = model.reasoning_effort;
  return json::Value{{"models", json::Value::array({std::move(entry)})}};
}

boost::asio::awaitable<Result<void>> confine_codex_thread(json::Value& thread_params, CodexAppServer& session,
                                                          const std::filesystem::path& folder,
                                                          const CodexModelSpec& model) {
  auto config = co_await read_codex_config(session, folder);
  if (!config) co_return fail(config.error());
  // Tested before the parameters or the folder are touched, so a refusal leaves both as they were.
  if (auto withheld = codex_withheld_key_refusal(*config)) co_return fail(std::move(*withheld));
  auto servers = codex_mcp_server_names(*config);
  if (!servers) co_return fail(servers.error());
  switch_off_codex_mcp_servers(thread_params, *servers);
  const std::filesystem::path file = folder / codex_model_catalog::kFileName;
  // The closure owns the path and the finished text, so the blocking thread reads nothing of the
  // coroutine's arguments.
  auto write = [file, text = json::write_compact(build_codex_model_catalog(model))] {
    return core::write_file_atomically(file, text);
  };
  if (auto written = co_await core::runtime::spawn_blocking(std::move(write)); !written)
    co_return fail("写入 Codex 模型目录失败: " + written.error());
  // Set only after the write succeeded, so the thread is not pointed at a file that was never
  // written.
  thread_params["config"]["model_catalog_json"] = core::lossy_utf8(file.string());
  co_return Result<void>{};
}

}  // namespace orvane::agent::codex
