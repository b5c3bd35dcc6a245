#pragma once
// The declarations (name, description, argument schema) of the tools whose
// bodies live elsewhere: the chat's two time tools, the clipboard and web
// request tools in their voice-assistant and chat forms, and the focused
// text field. Each call builds a new definition.
#include "agent/wire/tool_types.h"

namespace orvane::agent {

// The chat form of a tool differs from the voice assistant's only in its description.
enum class ToolForm { agent, chat };

ToolDefinition current_datetime_tool_definition();
ToolDefinition conversation_message_time_tool_definition();
ToolDefinition clipboard_tool_definition(ToolForm form);
ToolDefinition http_request_tool_definition(ToolForm form);
ToolDefinition text_field_tool_definition();

}  // namespace orvane::agent
