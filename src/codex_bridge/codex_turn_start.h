#pragma once
// The start of one turn on a running app-server: "initialize" with
// "initialized", "thread/start" with the run's tools as dynamic tools, and
// "turn/start" with the request, each traced as a request and response pair
// in the run state. Shared by the chat's turn and the agent's Codex route.
#include <boost/asio/awaitable.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "agent/codex/codex_app_server.h"
#include "agent/codex/codex_params.h"
#include "codex_bridge/codex_run_state.h"
#include "core/result.h"

namespace orvane::agent::codex {

struct CodexTurnRequest {
  CodexAccessMode mode = CodexAccessMode::read_only;
  std::filesystem::path working_dir;  // the thread's and the turn's cwd
  CodexModelSpec model;
  std::string instructions;  // the base of the developer instructions
  std::string text;
  std::vector<CodexTurnImage> images;
  std::filesystem::path base_dir;  // relative image paths are taken under it
};

struct CodexTurnIds {
  std::string thread_id;
  std::string turn_id;
};

// Offers every tool of the state's registry, in registration order.
boost::asio::awaitable<Result<CodexTurnIds>> start_codex_turn(CodexAppServer& session, CodexRunState& state,
                                                              const CodexTurnRequest& request);

}  // namespace orvane::agent::codex
