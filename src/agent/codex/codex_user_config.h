#pragma once
// The MCP servers the Codex program would start for a thread, by its own
// account: every run switches each of them off, so that only the
// application's tools and approvals decide what the model reaches. The
// program reads layers the application does not write (the system's
// /etc/codex, the user's home, a trusted project's .codex folders) in a
// format only it reads exactly, so the names come from the program itself.
#include <boost/asio/awaitable.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "agent/codex/codex_app_server.h"
#include "core/result.h"
#include "json/value.h"

namespace orvane::agent::codex {

// The server names of a "config/read" result: those of the effective
// configuration and of every layer in force, sorted, each once. An error
// when the result does not have the shape of that account.
Result<std::vector<std::string>> codex_mcp_server_names(const json::Value& config_read);

// Asks the program ("config/read" with its layers, as seen from `cwd`, the
// thread's working folder) for the MCP servers a thread there would start.
// Any failure is an error: the thread must then not start.
boost::asio::awaitable<Result<std::vector<std::string>>> read_codex_mcp_servers(CodexAppServer& session,
                                                                              const std::filesystem::path& cwd);

}  // namespace orvane::agent::codex
