#pragma once
// The model catalogue a Codex run is given in place of the program's own.
// Codex decides from its catalogue entry for the model whether to add its
// own apply_patch and tool_search tools, and no feature flag or config key
// turns them off; an entry of ours for the run's model offers neither, so
// the model sees only the application's dynamic tools.
#include <boost/asio/awaitable.hpp>

#include <filesystem>

#include "agent/codex/codex_app_server.h"
#include "agent/codex/codex_model_spec.h"
#include "core/result.h"
#include "json/value.h"

namespace orvane::agent::codex {

// {"models": [one entry for `model`]}: its reasoning effort and service tier
// are the only ones it supports, so Codex sends both as the run asks.
json::Value build_codex_model_catalog(const CodexModelSpec& model);

// Writes the catalogue for `model` into `folder` (the run's own working
// folder) and points the thread at it, and switches off every MCP server
// the program names for a thread in `folder`: what the model reaches is only
// what the application offers. When the program cannot say which servers
// those are, when a server cannot be switched off, or when the model
// provider's key is withheld from the program, the error, and the thread
// must not start. Writes on the
// blocking pool.
boost::asio::awaitable<Result<void>> confine_codex_thread(json::Value& thread_params, CodexAppServer& session,
                                                          const std::filesystem::path& folder,
                                                          const CodexModelSpec& model);

}  // namespace orvane::agent::codex
