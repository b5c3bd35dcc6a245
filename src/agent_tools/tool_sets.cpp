#include "agent_tools/tool_sets.h"

#include <initializer_list>

namespace orvane::agent {
namespace tool_sets {

std::shared_ptr<ToolRegistry> registry_of(std::initializer_list<const ToolFactory*> factories) {
  auto registry = std::make_shared<ToolRegistry>();
  for (const ToolFactory* factory : factories) {
    if (factory != nullptr && *factory) registry->register_agent_tool((*factory)());
  }
  return registry;
}

}  // namespace tool_sets

std::shared_ptr<ToolRegistry> new_assistant_tool_registry(const AssistantToolFactories& t) {
  return tool_sets::registry_of({&t.read_file, &t.read_knowledge_note, &t.inspect_knowledge_asset, &t.respond,
                                 &t.write_file, &t.edit_file, &t.clipboard, &t.shell, &t.text_field, &t.http_request,
                                 &t.open_url, &t.plan});
}

std::shared_ptr<ToolRegistry> new_learning_tool_registry(const LearningToolFactories& t) {
  return tool_sets::registry_of({&t.read_episode, &t.read_memory_document, &t.write_episode_summary,
                                 &t.learn_dictionary, &t.read_knowledge_note, &t.update_knowledge_note});
}

std::shared_ptr<ToolRegistry> new_chat_tool_registry(const ChatToolFactories& t, bool include_total_recall_context) {
  return tool_sets::registry_of({&t.current_datetime, &t.conversation_message_time, &t.read_file, &t.list_files,
                                 include_total_recall_context ? &t.total_recall_context : nullptr, &t.plan,
                                 &t.write_file, &t.edit_file, &t.delete_file, &t.clipboard, &t.shell, &t.http_request,
                                 &t.open_url});
}

void register_total_recall_segment_tool(ToolRegistry& registry, const ToolFactory& segment_context_tool) {
  if (segment_context_tool) registry.register_agent_tool(segment_context_tool());
}

}  // namespace orvane::agent
