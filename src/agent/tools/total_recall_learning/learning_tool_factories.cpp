#include "agent/tools/total_recall_learning/learning_tools.h"

#include <utility>

#include "core/text.h"

namespace orvane::agent {

namespace learning_tool_factories_text {
constexpr std::size_t kPreviewLines = 12;
}  // namespace learning_tool_factories_text

ToolResult text_tool_result(std::string title, std::string text) {
  std::string preview = core::first_lines(text, learning_tool_factories_text::kPreviewLines);
  return ToolResult{.title = std::move(title), .output = std::move(text), .preview = std::move(preview)};
}

LearningToolFactories learning_tool_factories(const LearningRunBinding& run) {
  return {.read_episode = make_read_episode_tool,
          .read_memory_document = make_read_memory_document_tool,
          .write_episode_summary = [run] { return make_write_episode_summary_tool(run); },
          .learn_dictionary = [run] { return make_learn_dictionary_tool(run); },
          .read_knowledge_note = make_learning_read_knowledge_note_tool,
          .update_knowledge_note = [run] { return make_update_knowledge_note_tool(run); }};
}

}  // namespace orvane::agent
