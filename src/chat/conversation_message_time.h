#pragma once
// The chat's conversation_message_time tool: the stored time of the current
// user message, the user message before it or the assistant reply before it,
// read from the saved conversation, so that the model never guesses when a
// message was written. Any thread.
#include <memory>

#include "agent_tools/agent_tool.h"
#include "chat/session_store.h"

namespace orvane::chat {

// `sessions` outlives the tool (the chat subsystem's store).
std::shared_ptr<const agent::AgentTool> make_conversation_message_time_tool(ChatSessionStore& sessions);

}  // namespace orvane::chat
