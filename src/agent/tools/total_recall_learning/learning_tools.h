#pragma once
// The six tools of a Total Recall learning run. The tools that write (the
// summary, dictionary and knowledge candidates) are bound to the run's own
// segment and run id and ignore the ids the model passes: text on a
// captured screen must not steer a run into writing another episode's files.
#include <memory>
#include <string>

#include "agent/tool_result.h"
#include "agent/tools/agent_tool.h"
#include "agent/tools/tool_sets.h"

namespace orvane::agent {

struct LearningRunBinding {
  std::string segment_id;  // the key of the run's summary and candidates files
  std::string run_id;
};

// The title copied, the text as the content, its first 12 lines as the preview.
ToolResult text_tool_result(std::string title, std::string text);

std::shared_ptr<const AgentTool> make_read_episode_tool();
std::shared_ptr<const AgentTool> make_read_memory_document_tool();
std::shared_ptr<const AgentTool> make_learning_read_knowledge_note_tool();
std::shared_ptr<const AgentTool> make_write_episode_summary_tool(LearningRunBinding run);
std::shared_ptr<const AgentTool> make_learn_dictionary_tool(LearningRunBinding run);
std::shared_ptr<const AgentTool> make_update_knowledge_note_tool(LearningRunBinding run);

// The factories of one run, for new_learning_tool_registry.
LearningToolFactories learning_tool_factories(const LearningRunBinding& run);

}  // namespace orvane::agent
