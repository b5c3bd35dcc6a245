#pragma once
// The route of a run whose provider is a local Codex provider: one Codex
// app-server child, one thread and one turn carry the whole run, with the
// run's tools offered as dynamic tools. No fallback to the built-in loop.
// The turn races the run's cancel flag: a cancel stops the child and
// delivers nothing.
#include <boost/asio/awaitable.hpp>

#include <chrono>

#include "agent/codex/codex_discovery.h"
#include "agent_runner/agent_run.h"

namespace orvane::agent {

// Folds the turn's answer, usage and trace records into `run`. `probe_limit`: each probe of the program.
boost::asio::awaitable<AgentRunResult> run_local_codex_route(
    AgentRun& run, std::chrono::milliseconds probe_limit = codex::kProbeTimeLimit);

}  // namespace orvane::agent
