#pragma once
// The chat window's commands on its stored conversation, its running turn and
// the pending approval.
#include <optional>
#include <string>
#include <vector>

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

// A message of the chat page; the page's model choice, else the saved chat settings.
struct SendChatArgs {
  std::string text;
  std::vector<chat::Attachment> attachments;
  std::optional<std::string> chat_provider;
  std::optional<std::string> chat_model;
  std::optional<std::string> chat_reasoning_effort;
  std::optional<std::string> chat_service_tier;  // accepted; the chat's requests carry the provider's own tier
  std::optional<std::string> codex_provider;     // used only without chatProvider
  std::optional<std::string> codex_model;        // used only without chatModel
  std::optional<bool> retry;                     // true: answer the last stored user message again
  static constexpr auto fields() {
    return std::tuple{arg_field("text", &SendChatArgs::text),
                      arg_field("attachments", &SendChatArgs::attachments),
                      arg_field("chatProvider", &SendChatArgs::chat_provider),
                      arg_field("chatModel", &SendChatArgs::chat_model),
                      arg_field("chatReasoningEffort", &SendChatArgs::chat_reasoning_effort),
                      arg_field("chatServiceTier", &SendChatArgs::chat_service_tier),
                      arg_field("codexProvider", &SendChatArgs::codex_provider),
                      arg_field("codexModel", &SendChatArgs::codex_model),
                      arg_field("retry", &SendChatArgs::retry)};
  }
};

// Resolves once the turn has ended: null when it answered, failed visibly
// ("error") or was stopped; otherwise the failure before or around the turn.
Task<void> send_chat_message(CommandCall call, SendChatArgs args);
Task<Answer<chat::ChatSession>> load_chat_session(CommandCall call);
Task<void> clear_chat_session(CommandCall call);
// Whether a running turn was told to stop.
Result<bool> stop_chat_message(CommandCall& call);
Result<void> resolve_chat_approval(CommandCall& call, const ChatApprovalArgs& args);
// The answer on a voice run's card, from the notification window: the voice
// cards' own slot, never the chat's.
Result<void> resolve_agent_approval(CommandCall& call, const ChatApprovalArgs& args);
// The screen under the cursor as a JPEG attachment for the message being written.
Task<Answer<chat::Attachment>> capture_screenshot_for_chat(CommandCall call);
// The desktop clipboard's image as a JPEG attachment, for a paste whose event
// brought none (WebKitGTK hands the page no image data); null when the
// clipboard holds no image that can be read.
Task<Answer<std::optional<chat::Attachment>>> read_clipboard_image_for_chat(CommandCall call);

}  // namespace orvane::app::ipc
