#pragma once
// The one way a model's tool call reaches its tool, for the agent run, the
// chat and the Codex program's dynamic tools: through the run's registry,
// within the time limit of one call. The limit counts no time during which
// the run's card waited for the user's answer (the context's
// user_answer_waits): the card ends on its own time. Runs on the caller's task.
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "agent_tools/agent_tool.h"
#include "agent_tools/tool_registry.h"
#include "json/value.h"

namespace orvane::agent {

inline constexpr std::chrono::seconds kToolCallTimeLimit{120};

// The registry's outcome; none when the limit passed first, the call's task
// then abandoned.
boost::asio::awaitable<std::optional<ToolOutcome>> route_tool_call(std::shared_ptr<ToolRegistry> registry,
                                                                   std::string name, json::Value arguments,
                                                                   std::shared_ptr<ToolContext> context);

// "Tool '<name>' timed out after 120s": what the model is told of a call over the limit.
std::string tool_timed_out_error(std::string_view name);

}  // namespace orvane::agent
