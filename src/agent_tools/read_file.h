#pragma once
// read_file: host files under the spoken command's lock, memory files with
// their revisions recorded in the run's ledger, skill files and built-in
// skill documents, and the virtual resources through their readers. One
// declaration and one body serve the voice assistant and the chat; the run
// context decides the guards (an approval store marks a chat run).
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "agent/files/read_paging.h"
#include "agent/paths/agent_paths.h"
#include "agent_tools/agent_tool.h"
#include "core/result.h"
#include "skills/skill_entry.h"

namespace orvane::agent {

// Reads a screenshot, config, browser, web page, devices or status target.
using VirtualResourceReader =
    std::function<ToolExecution(AgentPathTarget target, ReadWindow window, std::shared_ptr<ToolContext> context)>;

struct ReadFileServices {
  VirtualResourceReader virtual_resources{};
  std::function<std::vector<skills::SkillEntry>()> list_skills{};  // every skill on disk and built in
  // Blocking: the history store's current records in the file's format, or
  // none when there is no history. Voice runs read transcriptions.json
  // through it, never the file's possibly older bytes.
  std::function<Result<std::optional<std::string>>(const std::filesystem::path& data_dir)> read_transcription_store{};
};

ToolDefinition read_file_tool_definition();
std::shared_ptr<const AgentTool> make_read_file_tool(ReadFileServices services);

// memory/dictionary.md or memory/style.md of the data folder, by exact components.
bool is_inlined_core_slot(const std::filesystem::path& path, const std::filesystem::path& data_dir);

}  // namespace orvane::agent
