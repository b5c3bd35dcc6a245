#pragma once
// The chat's current_datetime tool: the wall-clock time at execution, local
// and UTC, so that the model never takes "now" from its memory or an earlier
// answer. Any thread.
#include <memory>

#include "agent_tools/agent_tool.h"
#include "core/clock.h"

namespace orvane::chat {

// `clock` outlives the tool (the runtime's clock).
std::shared_ptr<const agent::AgentTool> make_current_datetime_tool(const core::Clock& clock);

}  // namespace orvane::chat
