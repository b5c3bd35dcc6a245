#pragma once
// read_knowledge_note: one knowledge note the prompt did not inline, rendered
// for the model, with the files it links registered in the run's ledger under
// fresh refs, so the model can send them without ever seeing a path.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "agent_tools/agent_tool.h"
#include "core/result.h"
#include "json/value.h"

namespace orvane::agent {

inline constexpr std::string_view kKnowledgeNoteTruncationWarning =
    "Knowledge note body was truncated; attachment refs and warnings remain complete.";
inline constexpr std::string_view kKnowledgeNoteTruncationNotice =
    "\n\n[Knowledge note body truncated to fit the model context.]";

ToolDefinition read_knowledge_note_tool_definition();
std::shared_ptr<const AgentTool> make_read_knowledge_note_tool();

// The parts of the result object before it is written.
struct KnowledgeNoteResult {
  json::Value attachments = json::Value::array();
  std::string location;
  std::string markdown;
  std::vector<std::string> warnings;
};

struct WrittenKnowledgeNote {
  std::string text;
  bool truncated = false;
  std::size_t writes = 0;  // JSON texts written to get there
};

// The result as compact JSON within `budget` characters: whole when it fits,
// else with the longest body prefix (and the notice) that fits, found by
// binary search; an empty body when none does.
Result<WrittenKnowledgeNote> write_knowledge_note_within(KnowledgeNoteResult result, std::size_t budget);

}  // namespace orvane::agent
