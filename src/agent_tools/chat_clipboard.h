#pragma once
// The chat's clipboard tool: the shared clipboard body behind a one-shot
// approval of every write. A write without a matching grant returns the
// approval text and writes nothing; the turn loop shows it to the user and,
// once granted, runs the same call again, which then writes once. Reads go
// straight through. Any thread.
#include <memory>

#include "agent_tools/agent_tool.h"

namespace orvane::agent {

// `shared_clipboard`: the clipboard body every tool set shares; its results
// and errors pass through unchanged.
std::shared_ptr<const AgentTool> wrap_chat_clipboard_tool(std::shared_ptr<const AgentTool> shared_clipboard);

// The chat's clipboard over the shared body of agent_tools/clipboard.h.
std::shared_ptr<const AgentTool> make_chat_clipboard_tool();

}  // namespace orvane::agent
