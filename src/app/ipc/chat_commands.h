#pragma once
// The chat window's commands on its stored conversation, its running turn and
// the pending approval.
#include <string>

#include "app/ipc/typed_command.h"
#include "chat/records_json.h"

namespace orvane::app::ipc {

struct ChatApprovalArgs {
  std::string approval_id;
  bool approved = false;
  static constexpr auto fields() {
    return std::tuple{arg_field("approvalId", &ChatApprovalArgs::approval_id),
                      arg_field("approved", &ChatApprovalArgs::approved)};
  }
};

Task<Answer<chat::ChatSession>> load_chat_session(CommandCall call);
Task<void> clear_chat_session(CommandCall call);
// Whether a running turn was told to stop.
Result<bool> stop_chat_message(CommandCall& call);
Result<void> resolve_chat_approval(CommandCall& call, const ChatApprovalArgs& args);
// The screen under the cursor as a JPEG attachment for the message being written.
Task<Answer<chat::Attachment>> capture_screenshot_for_chat(CommandCall call);

}  // namespace orvane::app::ipc
