#pragma once
// list_files, the chat's listing of the application's own data: the
// workspace root, the memory documents, and one level of any folder under
// memory/ or skills/. Host folders are refused with a pointer to the shell.
#include <memory>
#include <string_view>

#include "agent_tools/agent_tool.h"

namespace orvane::agent {

ToolDefinition list_files_tool_definition();
std::shared_ptr<const AgentTool> make_list_files_tool();

// "memory", "Memory/", "memory\" and "memory/." name the memory root itself.
bool names_memory_root(std::string_view raw_text);

}  // namespace orvane::agent
