#pragma once
// write_file: whole-file writes of host files (atomic, behind the chat's
// approval and the voice run's host lock), knowledge notes and core slots
// (behind the run's read revisions), voice-assistant skills, and the
// notification to the user. One declaration and one body serve the voice
// assistant and the chat.
#include <memory>

#include "agent_tools/agent_tool.h"

namespace orvane::agent {

inline constexpr std::size_t kWriteFileMaxContentBytes = 524'288;

ToolDefinition write_file_tool_definition();
// `memory_writable` false refuses every memory target.
std::shared_ptr<const AgentTool> make_write_file_tool(bool memory_writable = true);

}  // namespace orvane::agent
