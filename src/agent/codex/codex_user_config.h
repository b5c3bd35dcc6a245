#pragma once
// What the Codex program reads from a home's config.toml that the bridge must
// know of: the user's own MCP servers, which every run switches off so that
// only the application's tools and approvals decide what the model reaches.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orvane::agent::codex {

// The names under "mcp_servers" of `codex_home`/config.toml, sorted; none when the
// file is missing, and none (logged) when it cannot be read. Blocking.
std::vector<std::string> codex_mcp_server_names(const std::filesystem::path& codex_home);

}  // namespace orvane::agent::codex
