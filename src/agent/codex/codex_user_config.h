#pragma once
// The MCP servers the Codex program would start for a thread, by its own
// account: every run switches each of them off, so that only the
// application's tools and approvals decide what the model reaches. The
// program reads layers the application does not write (the system's
// /etc/codex, the user's home, a trusted project's .codex folders) in a
// format only it reads exactly, so the names come from the program itself.
#include <boost/asio/awaitable.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agent/codex/codex_app_server.h"
#include "core/result.h"
#include "json/value.h"

namespace orvane::agent::codex {

// The start of the message of a run that ends because Codex's model
// provider reads its key from a variable the application withholds.
inline constexpr std::string_view kCodexWithheldKeyPrefix = "本机 Codex 的模型服务从环境变量 ";
// The start of the message of a run that ends because a configuration layer
// above the run's settings starts an MCP server; it names both.
inline constexpr std::string_view kCodexLockedMcpServerPrefix = "Codex 配置层 ";

// A failure the user (or an administrator) can act on only when told it as it
// is, the variable, layer or server named: the runs and the model test show
// these in place of their fixed texts, which point at the model's settings.
bool is_codex_setup_failure(std::string_view error);

// The server names of a "config/read" result: those of the effective
// configuration and of every layer in force, sorted, each once. An error
// when the result does not have the shape of that account, and when a layer
// in force that the session's flags do not override (Codex's managed
// configuration, /etc/codex/managed_config.toml or a device profile) names
// a server: the run could not switch it off.
Result<std::vector<std::string>> codex_mcp_server_names(const json::Value& config_read);

// The refusal of a run whose model provider (by the effective configuration
// of a "config/read" result) reads its key from an environment variable
// that the application withheld from Codex, as from every program it starts
// (a credential's name); it names the variable. None otherwise.
std::optional<std::string> codex_withheld_key_refusal(const json::Value& config_read);

// Asks the program for its configuration ("config/read" with its layers, as
// seen from `cwd`, the thread's working folder). Any failure is an error:
// the thread must then not start.
boost::asio::awaitable<Result<json::Value>> read_codex_config(CodexAppServer& session, const std::filesystem::path& cwd);

}  // namespace orvane::agent::codex
