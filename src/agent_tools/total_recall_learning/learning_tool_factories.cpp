#include "agent_tools/total_recall_learning/learning_tools.h"

namespace orvane::agent {

LearningToolFactories learning_tool_factories(const LearningRunBinding& run) {
  return {.read_episode = [run] { return make_read_episode_tool(run); },
          .read_memory_document = make_read_memory_document_tool,
          .write_episode_summary = [run] { return make_write_episode_summary_tool(run); },
          .learn_dictionary = [run] { return make_learn_dictionary_tool(run); },
          .read_knowledge_note = make_learning_read_knowledge_note_tool,
          .update_knowledge_note = [run] { return make_update_knowledge_note_tool(run); }};
}

}  // namespace orvane::agent
