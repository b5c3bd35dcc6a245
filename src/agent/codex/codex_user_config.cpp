#include "agent/codex/codex_user_config.h"

#include <cpptoml.h>

#include <algorithm>

#include "agent/records/log_target.h"
#include "log/log.h"

namespace orvane::agent::codex {

std::vector<std::string> codex_mcp_server_names(const std::filesystem::path& codex_home) {
  const std::filesystem::path file = codex_home / "config.toml";
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) return {};
  std::vector<std::string> names;
  try {
    const auto root = cpptoml::parse_file(file.string());
    if (const auto servers = root->get_table("mcp_servers")) {
      for (const auto& entry : *servers) names.push_back(entry.first);
    }
  } catch (const std::exception& failure) {
    log::warn(kLogTarget, "[CodexRuntime] Could not read the MCP servers of {}: {}", file.string(), failure.what());
  }
  std::ranges::sort(names);
  return names;
}

}  // namespace orvane::agent::codex
