#pragma once
// open_url: a web page in the user's default browser, through the run's
// opener (the context's `opener`). The voice assistant's form opens as soon
// as the URL passes the URL policy; the chat's form first needs the user's
// one-shot approval of exactly this call.
#include <memory>

#include "agent_tools/agent_tool.h"
#include "agent_tools/tool_declarations.h"

namespace orvane::agent {

ToolDefinition open_url_tool_definition(ToolForm form);

ToolExecution run_open_url(json::Value arguments, std::shared_ptr<ToolContext> context);
ToolExecution run_open_url_chat(json::Value arguments, std::shared_ptr<ToolContext> context);

std::shared_ptr<const AgentTool> make_open_url_tool();
std::shared_ptr<const AgentTool> make_chat_open_url_tool();

}  // namespace orvane::agent
