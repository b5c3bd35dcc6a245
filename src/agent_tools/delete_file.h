#pragma once
// delete_file (chat only): a host file (never a link or a folder), a memory
// file (a knowledge note only when this run read all of it and it has not
// changed since; never a core slot) or a whole user skill. Every deletion
// waits for the user's approval first.
#include <memory>

#include "agent_tools/agent_tool.h"

namespace orvane::agent {

ToolDefinition delete_file_tool_definition();
// `memory_writable` false refuses every memory target.
std::shared_ptr<const AgentTool> make_delete_file_tool(bool memory_writable = true);

}  // namespace orvane::agent
