#pragma once
// The three fixed tool sets, in the order the model sees them. Each set is
// built from one factory per place, so every tool plugs in where it stands;
// an empty factory (a tool not built in this program) leaves its tool out,
// and a place whose tool this library builds starts with its factory.
#include <functional>
#include <memory>

#include "agent_tools/chat_clipboard.h"
#include "agent_tools/clipboard.h"
#include "agent_tools/delete_file.h"
#include "agent_tools/edit_file.h"
#include "agent_tools/http_request.h"
#include "agent_tools/inspect_knowledge_asset.h"
#include "agent_tools/list_files.h"
#include "agent_tools/open_url.h"
#include "agent_tools/plan_tools.h"
#include "agent_tools/read_knowledge_note.h"
#include "agent_tools/shell.h"
#include "agent_tools/tool_registry.h"
#include "agent_tools/write_file.h"

namespace orvane::agent {

using ToolFactory = std::function<std::shared_ptr<const AgentTool>()>;

// read_file's default is set where the registry is built: its readers need
// the application (agent_resources/virtual_resources.h, app_read_file_factory).
struct AssistantToolFactories {
  ToolFactory read_file;
  ToolFactory read_knowledge_note = make_read_knowledge_note_tool;
  ToolFactory inspect_knowledge_asset = make_inspect_knowledge_asset_tool;
  ToolFactory respond = make_respond_tool;
  ToolFactory write_file = [] { return make_write_file_tool(); };
  ToolFactory edit_file = [] { return make_edit_file_tool(); };
  ToolFactory clipboard = make_clipboard_tool;
  ToolFactory shell = make_shell_tool;
  ToolFactory text_field;
  ToolFactory http_request = [] { return make_http_request_tool(); };
  ToolFactory open_url = make_open_url_tool;
  ToolFactory plan = make_plan_tool;
};

struct LearningToolFactories {
  ToolFactory read_episode, read_memory_document, write_episode_summary, learn_dictionary, read_knowledge_note,
      update_knowledge_note;
};

struct ChatToolFactories {
  ToolFactory current_datetime, conversation_message_time, read_file;
  ToolFactory list_files = make_list_files_tool;
  ToolFactory total_recall_context;
  ToolFactory plan = make_plan_tool;
  ToolFactory write_file = [] { return make_write_file_tool(); };
  ToolFactory edit_file = [] { return make_edit_file_tool(); };
  ToolFactory delete_file = [] { return make_delete_file_tool(); };
  ToolFactory clipboard = make_chat_clipboard_tool;
  ToolFactory shell = make_chat_shell_tool;
  ToolFactory http_request = [] { return make_chat_http_request_tool(); };
  ToolFactory open_url = make_chat_open_url_tool;
};

std::shared_ptr<ToolRegistry> new_assistant_tool_registry(const AssistantToolFactories& tools);
std::shared_ptr<ToolRegistry> new_learning_tool_registry(const LearningToolFactories& tools);
// total_recall_context is registered only when `include_total_recall_context` is set.
std::shared_ptr<ToolRegistry> new_chat_tool_registry(const ChatToolFactories& tools, bool include_total_recall_context);

// load_latest_total_recall_segment_context after the voice-assistant set, before the registry is shared.
void register_total_recall_segment_tool(ToolRegistry& registry, const ToolFactory& segment_context_tool);

}  // namespace orvane::agent
