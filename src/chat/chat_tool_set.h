#pragma once
// The chat's tools for one turn: the two time tools over the chat's stored
// conversation and the clock, and every shared tool from its default
// factory, in the order the model is offered them. A turn builds a fresh
// registry, so each turn's call limit starts empty. Any thread.
#include <memory>

#include "agent_tools/tool_sets.h"
#include "chat/session_store.h"
#include "core/clock.h"

namespace orvane::chat {

// `sessions` and `clock` outlive the tools (the chat subsystem's store, the runtime's clock).
agent::ChatToolFactories chat_tool_factories(ChatSessionStore& sessions, const core::Clock& clock);

// total_recall_context only with `include_total_recall_context`.
std::shared_ptr<agent::ToolRegistry> new_chat_tool_registry(ChatSessionStore& sessions, const core::Clock& clock,
                                                            bool include_total_recall_context);

}  // namespace orvane::chat
