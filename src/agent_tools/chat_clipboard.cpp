/*
 * Puts an approval check in front of the writing actions of the shared clipboard tool. The wrapper
 * pairs the chat form of the declaration with a body that starts run, which validates the action,
 * asks for approval if it writes and then forwards the arguments.
 */
#include "agent_tools/chat_clipboard.h"

#include <array>
#include <string_view>

#include "agent/destructive_approval.h"
#include "agent_tools/clipboard.h"
#include "agent_tools/tool_declarations.h"

namespace orvane::agent {

namespace chat_clipboard {

// An action missing from this list counts as a read and passes without approval, so a new writing
// action has to be added here too.
constexpr std::array<std::string_view, 3> kWriteActions{"write_text", "write_image", "write_file"};

// A coroutine of its own, taking what it needs by value: the tool's body only starts it.
ToolExecution run(std::shared_ptr<const AgentTool> shared_clipboard, json::Value arguments,
                  std::shared_ptr<ToolContext> context) {
  // find is called only on an object; other JSON ends in the same error as a missing action.
  const auto action = arguments.is_object() ? arguments.find("action") : arguments.end();
  if (!arguments.is_object() || action == arguments.end() || !action->is_string()) {
    co_return std::unexpected("Missing required parameter: action");
  }
  if (std::ranges::find(kWriteActions, action->get<std::string>()) != kWriteActions.end()) {
    const DestructiveApprovalHandle store = context ? context->approval_store : nullptr;
    // The check sees the complete arguments, so it must come before they are moved into the shared
    // tool.
    if (auto approved = require_destructive_approval(store, "clipboard", arguments); !approved) {
      co_return std::unexpected(approved.error());
    }
  }
  co_return co_await shared_clipboard->execute(std::move(arguments), std::move(context));
}

}  // namespace chat_clipboard

std::shared_ptr<const AgentTool> wrap_chat_clipboard_tool(std::shared_ptr<const AgentTool> shared_clipboard) {
  auto body = [shared_clipboard = std::move(shared_clipboard)](json::Value arguments,
                                                              std::shared_ptr<ToolContext> context) {
    return chat_clipboard::run(shared_clipboard, std::move(arguments), std::move(context));
  };
  return make_declared_tool(clipboard_tool_definition(ToolForm::chat), std::move(body));
}

std::shared_ptr<const AgentTool> make_chat_clipboard_tool() { return wrap_chat_clipboard_tool(make_clipboard_tool()); }

}  // namespace orvane::agent
