#pragma once
// total_recall_context: the assistant chat's read-only look into Total
// Recall. "search" lists episodes by local date, application and keyword
// with an excerpt of their summaries; "read" loads one episode's metadata,
// summary, event metadata and, on request, up to 8 screenshots the model
// sees as images. It writes nothing and starts no learning. Only the chat
// offers it, while Total Recall is switched on.
#include <filesystem>
#include <memory>

#include "agent_tools/agent_tool.h"
#include "json/value.h"

namespace orvane::agent {

struct TotalRecallContextArgs;

ToolDefinition total_recall_context_tool_definition();

// One call, start to end; blocking file reads.
ToolOutcome execute_total_recall_context(const json::Value& arguments, const std::filesystem::path& config_dir);

// The read mode with its arguments already read.
ToolOutcome read_episode_context(const TotalRecallContextArgs& args, const std::filesystem::path& config_dir);

std::shared_ptr<const AgentTool> make_total_recall_context_tool();

}  // namespace orvane::agent
