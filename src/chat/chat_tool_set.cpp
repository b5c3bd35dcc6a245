/*
 * Wires the chat's own time tools and the agent's recall tool into a factory set, then passes it
 * to the agent's registry builder with the flag for the recall tool.
 */
#include "chat/chat_tool_set.h"

#include "agent_tools/total_recall_context/total_recall_context_tool.h"
#include "chat/conversation_message_time.h"
#include "chat/current_datetime.h"

namespace orvane::chat {

agent::ChatToolFactories chat_tool_factories(ChatSessionStore& sessions, const core::Clock& clock) {
  agent::ChatToolFactories tools;
  // The factory keeps a reference and makes the tool when it is called, so `clock` must still
  // exist then.
  tools.current_datetime = [&clock] { return make_current_datetime_tool(clock); };
  tools.conversation_message_time = [&sessions] { return make_conversation_message_time_tool(sessions); };
  tools.total_recall_context = agent::make_total_recall_context_tool;
  return tools;
}

std::shared_ptr<agent::ToolRegistry> new_chat_tool_registry(ChatSessionStore& sessions, const core::Clock& clock,
                                                            bool include_total_recall_context) {
  return agent::new_chat_tool_registry(chat_tool_factories(sessions, clock), include_total_recall_context);
}

}  // namespace orvane::chat
