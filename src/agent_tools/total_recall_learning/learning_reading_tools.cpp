// The learning agent's three reading tools: the episode, the dictionary and
// one knowledge note. Each reads its arguments, then does its file work on
// the blocking pool in one step.
#include <utility>

#include "agent_tools/total_recall_learning/learning_file_step.h"
#include "agent_tools/total_recall_learning/learning_tool_definitions.h"
#include "agent_tools/total_recall_learning/learning_tools.h"
#include "agent_tools/total_recall_learning/tool_arguments.h"
#include "history/learning_dictations.h"
#include "total_recall/learning/dictionary_rules.h"
#include "total_recall/learning/episode_document.h"
#include "total_recall/learning/knowledge_notes.h"

namespace orvane::agent {

namespace learning_reading_tools {

// The tool's text from one blocking read, titled `title`.
template <class Read>
ToolExecution read_as_result(std::string title, Read read, std::string step) {
  auto text = co_await run_learning_file_step(std::move(read), std::move(step));
  if (!text) co_return std::unexpected(std::move(text.error()));
  co_return text_tool_result(std::move(title), std::move(*text));
}

}  // namespace learning_reading_tools

std::shared_ptr<const AgentTool> make_read_episode_tool(LearningRunBinding run) {
  return make_declared_tool(
      read_episode_tool_definition(),
      [episode = std::move(run.episode)](json::Value arguments, std::shared_ptr<ToolContext> context) -> ToolExecution {
        auto args = read_tool_arguments<ReadEpisodeArgs>(arguments);
        if (!args) co_return std::unexpected(invalid_tool_arguments("read_episode", args.error()));
        auto read = [dir = context->data_dir, episode, request = std::move(*args)] {
          return total_recall::learning::read_episode_for_learning(dir, episode, request,
                                                                   history::read_dictations_for_learning);
        };
        co_return co_await learning_reading_tools::read_as_result("read_episode", std::move(read), "episode read");
      });
}

std::shared_ptr<const AgentTool> make_read_memory_document_tool() {
  return make_declared_tool(read_memory_document_tool_definition(),
                            [](json::Value arguments, std::shared_ptr<ToolContext> context) -> ToolExecution {
                              auto args = read_tool_arguments<ReadMemoryDocumentArgs>(arguments);
                              if (!args)
                                co_return std::unexpected(invalid_tool_arguments("read_memory_document", args.error()));
                              auto read = [dir = context->data_dir, document = args->document] {
                                return total_recall::learning::read_dictionary_for_learning(dir, document);
                              };
                              co_return co_await learning_reading_tools::read_as_result(
                                  "memory:" + args->document, std::move(read), "memory document read");
                            });
}

std::shared_ptr<const AgentTool> make_learning_read_knowledge_note_tool() {
  return make_declared_tool(read_knowledge_note_tool_definition_for_learning(),
                            [](json::Value arguments, std::shared_ptr<ToolContext> context) -> ToolExecution {
                              auto args = read_tool_arguments<ReadKnowledgeNoteArgs>(arguments);
                              if (!args)
                                co_return std::unexpected(invalid_tool_arguments("read_knowledge_note", args.error()));
                              auto read = [dir = context->data_dir, target = std::move(args->target_document)] {
                                return total_recall::learning::read_knowledge_note_for_learning(dir, target);
                              };
                              co_return co_await learning_reading_tools::read_as_result(
                                  "read_knowledge_note", std::move(read), "knowledge-note read");
                            });
}

}  // namespace orvane::agent
