#pragma once
// The six tools of a Total Recall learning run, bound to the run's own
// episode: what they read, the evidence they accept and the files they write
// are the run's, whatever ids the model passes, since text on a captured
// screen must not steer a run into another episode's events or files. Every
// file write passes the run's gate, which a clear of the store closes; the
// summary written is noted in the run's record of its writes.
#include <cstddef>
#include <memory>
#include <string>

#include "agent/tool_result.h"
#include "agent_tools/agent_tool.h"
#include "agent_tools/tool_sets.h"
#include "json/value.h"
#include "total_recall/learning/learning_input.h"
#include "total_recall/learning/learning_run_gate.h"
#include "total_recall/learning/learning_run_writes.h"

namespace orvane::agent {

struct LearningRunBinding {
  // The run's segment: its id keys the summary and candidates files, its
  // event ids (or, without them, its time range) bound reads and evidence.
  total_recall::learning::ReadEpisodeArgs episode;
  std::string run_id;
  std::shared_ptr<total_recall::learning::LearningRunGate> gate =
      std::make_shared<total_recall::learning::LearningRunGate>();
  std::shared_ptr<total_recall::learning::LearningRunWrites> writes =
      std::make_shared<total_recall::learning::LearningRunWrites>();
};

// The title copied, the text as the content, its first 12 lines as the preview.
ToolResult text_tool_result(std::string title, std::string text);

// Tells the model, in a tool's answer, how many secret values were masked in
// what it wrote (`masked_values` and a `note`); nothing when none were.
void add_masked_note(json::Value& result, std::size_t masked);

std::shared_ptr<const AgentTool> make_read_episode_tool(LearningRunBinding run);
std::shared_ptr<const AgentTool> make_read_memory_document_tool();
std::shared_ptr<const AgentTool> make_learning_read_knowledge_note_tool();
std::shared_ptr<const AgentTool> make_write_episode_summary_tool(LearningRunBinding run);
std::shared_ptr<const AgentTool> make_learn_dictionary_tool(LearningRunBinding run);
std::shared_ptr<const AgentTool> make_update_knowledge_note_tool(LearningRunBinding run);

// The factories of one run, for new_learning_tool_registry.
LearningToolFactories learning_tool_factories(const LearningRunBinding& run);

}  // namespace orvane::agent
