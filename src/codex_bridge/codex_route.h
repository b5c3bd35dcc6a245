#pragma once
// The one route of an agent run or a chat turn to the local Codex program:
// the program found and probed, the child's home and working folder made on
// the blocking pool, one app-server child, one thread and one turn with the
// run's tools as dynamic tools, the turn loop, the child stopped. The caller
// fills the run state before and takes the turn's records from it after.
// Runs on the caller's task; dropping the operation kills the child.
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "agent/codex/codex_discovery.h"
#include "agent/codex/codex_home.h"
#include "codex_bridge/codex_run_state.h"
#include "codex_bridge/codex_turn_start.h"
#include "core/result.h"
#include "core/runtime/awaitable_flag.h"

namespace orvane::agent::codex {

struct CodexChildPreparation {
  CodexChildSpec launch;  // its program is set by the route
  std::filesystem::path working_dir;  // the thread's and the turn's
  std::shared_ptr<IsolatedCodexHome> workspace;  // removed once the child is gone; may be empty
};

struct CodexRoute {
  // Blocking; its error is the text the route fails with.
  std::function<Result<CodexChildPreparation>()> prepare;
  CodexTurnRequest turn;  // its working folder comes from the preparation
  CodexTextSink text_sink;
  // Once set, the turn is abandoned and the child stopped; none: only dropping stops the route.
  std::shared_ptr<core::runtime::AwaitableFlag> cancel;
  std::chrono::milliseconds probe_limit = kProbeTimeLimit;
};

// None when `cancel` stopped the turn; otherwise the turn loop's outcome, or
// the one short text the user is shown.
boost::asio::awaitable<std::optional<Result<CodexTurnOutcome>>> run_codex_route(CodexRoute route,
                                                                                CodexRunState& state);

}  // namespace orvane::agent::codex
