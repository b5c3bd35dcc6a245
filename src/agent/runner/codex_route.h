#pragma once
// The route of a run whose provider is a local Codex provider: one Codex
// app-server child, one thread and one turn carry the whole run, with the
// run's tools offered as dynamic tools. No fallback to the built-in loop.
#include <boost/asio/awaitable.hpp>

#include "agent/runner/agent_run.h"

namespace orvane::agent {

// Folds the turn's answer, usage and trace records into `run`.
boost::asio::awaitable<AgentRunResult> run_local_codex_route(AgentRun& run);

}  // namespace orvane::agent
