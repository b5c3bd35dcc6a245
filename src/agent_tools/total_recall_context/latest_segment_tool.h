#pragma once
// load_latest_total_recall_segment_context: the voice assistant pages
// through the screenshots of the segment its run found at the key press.
// Offered only to runs whose look at the key press found one; the segment is
// chosen again on every call for the recorded trigger time and focus.
#include <filesystem>
#include <memory>

#include "agent_tools/agent_tool.h"

namespace orvane::agent {

ToolDefinition latest_segment_tool_definition();

// One call, start to end; blocking file reads.
ToolOutcome execute_latest_segment_context(const json::Value& arguments, const ToolContext& context);

std::shared_ptr<const AgentTool> make_latest_segment_tool();

}  // namespace orvane::agent
