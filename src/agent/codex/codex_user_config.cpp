#include "agent/codex/codex_user_config.h"

#include <algorithm>

#include "core/text.h"

namespace orvane::agent::codex {

namespace codex_user_config {

// Adds the names under "mcp_servers" of one configuration; false when it is not a table of servers.
bool add_server_names(const json::Value& config, std::vector<std::string>& names) {
  if (!config.is_object()) return false;
  const json::Value* servers = json::find_member(config, "mcp_servers");
  if (servers == nullptr || servers->is_null()) return true;
  if (!servers->is_object()) return false;
  for (auto server = servers->begin(); server != servers->end(); ++server) names.push_back(server.key());
  return true;
}

}  // namespace codex_user_config

Result<std::vector<std::string>> codex_mcp_server_names(const json::Value& config_read) {
  using codex_user_config::add_server_names;
  std::vector<std::string> names;
  const json::Value* effective = json::find_member(config_read, "config");
  if (effective == nullptr || !add_server_names(*effective, names)) return fail("Codex 配置中没有可读的 MCP 服务器列表");
  if (const json::Value* layers = json::find_member(config_read, "layers"); layers != nullptr && !layers->is_null()) {
    if (!layers->is_array()) return fail("Codex 配置层无法读取");
    for (const json::Value& layer : *layers) {
      // A layer the program leaves out (an untrusted project) starts nothing;
      // naming its servers would add entries without a command.
      const json::Value* disabled = json::find_member(layer, "disabledReason");
      if (disabled != nullptr && !disabled->is_null()) continue;
      const json::Value* config = json::find_member(layer, "config");
      if (config == nullptr) return fail("Codex 配置层无法读取");
      if (!config->is_null() && !add_server_names(*config, names)) return fail("Codex 配置层无法读取");
    }
  }
  std::ranges::sort(names);
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

boost::asio::awaitable<Result<std::vector<std::string>>> read_codex_mcp_servers(CodexAppServer& session,
                                                                              const std::filesystem::path& cwd) {
  json::Value params{{"cwd", core::lossy_utf8(cwd.string())}, {"includeLayers", true}};
  auto account = co_await codex_request(session, "config/read", std::move(params), kCodexRequestLimit);
  if (!account) co_return fail("读取 Codex 配置失败: " + account.error());
  co_return codex_mcp_server_names(*account);
}

}  // namespace orvane::agent::codex
