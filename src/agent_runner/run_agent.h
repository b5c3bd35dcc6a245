#pragma once
// The one entry through which a request becomes an agent run (the voice
// assistant's answer, a Total Recall learning task): it builds the tool
// definitions, the first two messages and the run's counters and identity,
// announces the run, hands it to the local Codex route (Codex providers) or
// to the built-in loop, and stores the run record when the trace viewer is
// on. It resolves no model settings itself.
#include <boost/asio/awaitable.hpp>

#include <memory>
#include <string>

#include "agent_runner/agent_run.h"

namespace orvane::agent {

// `cancel_flag`: set by a cancel request; null gives the run one of its own.
// The error text of a failed run is user-facing and comes from the route.
boost::asio::awaitable<AgentRunResult> run_agent(AgentRunHost host, std::string request_text, AgentRunConfig config,
                                                 std::shared_ptr<ToolRegistry> tool_registry,
                                                 std::shared_ptr<ToolContext> tool_context,
                                                 std::shared_ptr<core::runtime::AwaitableFlag> cancel_flag);

// The configuration snapshot and the conversation as the record keeps them.
AgentRunDetail agent_run_detail(const AgentRun& run);

}  // namespace orvane::agent
