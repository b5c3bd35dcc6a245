#pragma once
// What the learning agent is told of its six tools: names, descriptions and
// argument schemas, word for word as the model has always been shown them.
#include "agent/wire/tool_types.h"

namespace orvane::agent {

ToolDefinition read_episode_tool_definition();
ToolDefinition read_memory_document_tool_definition();
ToolDefinition write_episode_summary_tool_definition();
ToolDefinition learn_dictionary_tool_definition();
// The learning form; the assistant's read_knowledge_note is another tool.
ToolDefinition read_knowledge_note_tool_definition_for_learning();
ToolDefinition update_knowledge_note_tool_definition();

}  // namespace orvane::agent
