#pragma once
// The tool calls of one model turn: the ordinary calls run through the
// registry at the same time (one after another when one of them types into
// the focused field or presses keys), each for at most 120 s; then the plan
// calls, one after another. Results go back into the conversation, the run
// record and the loop's trackers in the model's order. Runs on the run's task.
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <memory>
#include <vector>

#include "agent/messages.h"
#include "agent/reply_checks/visible_actions.h"
#include "agent_runner/agent_run.h"
#include "agent_tools/agent_tool.h"
#include "agent_tools/tool_call_route.h"

namespace orvane::agent {

// What the loop keeps from turn to turn.
struct AgentTurnState {
  std::uint32_t iteration = 0;  // from 1
  bool compaction_due = true;   // strip images and compact at the next iteration's start
  VisibleActionTracker visible_actions{};
  std::vector<ToolCallFingerprint> tool_call_history{};  // every ordinary call, in execution order
  std::uint64_t empty_response_retries = 0;
  bool finish_nudge_injected = false;
};

// One ordinary call with its outcome.
struct ToolCallRun {
  ToolCall call;
  ToolOutcome outcome;
};

// One call through the registry, abandoned after 120 s with "Tool '{}' timed out after 120s".
boost::asio::awaitable<ToolCallRun> run_tool_call(ToolCall call, std::shared_ptr<ToolRegistry> registry,
                                                  std::shared_ptr<ToolContext> context);

// Runs the batch and takes its results. False when the run's cancel flag was
// set meanwhile: the running tools were aborted and nothing was taken.
boost::asio::awaitable<bool> run_tool_batch(AgentRun& run, AgentTurnState& turn, std::vector<ToolCall> ordinary_calls,
                                            std::vector<ToolCall> plan_calls);

}  // namespace orvane::agent
