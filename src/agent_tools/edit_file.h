#pragma once
// edit_file: one exact replacement in a host file (its identity checked
// again before the atomic replace), a memory file (saved against the
// revision of the text the edit read) or a voice-assistant skill, or one of
// four settings through the configuration's tool transaction. Voice
// assistant and chat share it.
#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

#include "agent_tools/agent_tool.h"

namespace orvane::agent {

// The settings a model may change, in the order the description lists them.
inline constexpr std::array<std::string_view, 4> kEditableConfigFields = {
    "ai.correction.enabled", "ai.correction.provider", "ai.input_assistant.enabled", "language"};

ToolDefinition edit_file_tool_definition();
// `memory_writable` false refuses every memory target.
std::shared_ptr<const AgentTool> make_edit_file_tool(bool memory_writable = true);

// Test seam: while it lives, `hook` runs with the resolved path between an
// edit's read and its write, where a change by the user would fall.
class ScopedEditFileHook {
 public:
  explicit ScopedEditFileHook(std::function<void(const std::filesystem::path&)> hook);
  ~ScopedEditFileHook();
  ScopedEditFileHook(const ScopedEditFileHook&) = delete;
  ScopedEditFileHook& operator=(const ScopedEditFileHook&) = delete;
};

}  // namespace orvane::agent
