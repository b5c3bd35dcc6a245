#include "app/ipc/chat_commands.h"

#include "chat/chat_services.h"
#include "chat/records_json.h"
#include "core/config_dir.h"
#include "core/runtime/blocking.h"
#include "memory/storage/soul.h"
#include "screenshot/screenshot_capture.h"

namespace orvane::app::ipc {

// g++ 12 reports a mismatched delete inside Asio's coroutine frame allocator
// for these coroutines; the frame is allocated and freed by the same class.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

// The session file is read on the blocking pool; written as text, so the
// records keep their keys in declared order.
Task<Answer<chat::ChatSession>> load_chat_session(CommandCall call) {
  auto state = call.app_state();
  if (!state) co_return fail(state.error());
  auto chat = call.managed(&ManagedStates::chat, "chat");
  if (!chat) co_return fail(chat.error());
  auto job = [chat = *chat]() -> Result<Answer<chat::ChatSession>> {
    auto config_dir = core::app_config_dir();
    if (!config_dir) return fail(config_dir.error());
    (void)memory::load_soul_prompt(*config_dir, true);  // makes sure the soul file exists
    const chat::ChatSession session = chat->sessions.load_current_chat_session(*config_dir);
    return platform::CommandOutput::json_text(orvane::json::write_compact(session));
  };
  co_return co_await core::runtime::spawn_blocking(std::move(job));
}

// Refused while a chat runs: its next save would bring the conversation back.
Task<void> clear_chat_session(CommandCall call) {
  auto state = call.app_state();
  if (!state) co_return fail(state.error());
  auto chat = call.managed(&ManagedStates::chat, "chat");
  if (!chat) co_return fail(chat.error());
  if (auto busy = (*chat)->running.busy_message()) co_return fail(std::move(*busy));
  auto job = [chat = *chat]() -> Result<void> {
    auto config_dir = core::app_config_dir();
    if (!config_dir) return fail(config_dir.error());
    return chat->sessions.delete_chat_session_file(*config_dir);
  };
  co_return co_await core::runtime::spawn_blocking(std::move(job));
}

// The capture and its encoding run on the blocking pool, off the command's worker.
Task<Answer<chat::Attachment>> capture_screenshot_for_chat(CommandCall call) {
  auto capture = call.managed(&ManagedStates::capture, "capture");
  if (!capture) co_return fail(capture.error());
  auto jpeg_base64 = co_await screenshot::capture_fullscreen_screenshot_base64(**capture);
  if (!jpeg_base64) co_return fail("Screenshot failed: " + jpeg_base64.error());
  const chat::Attachment attachment{.media_type = "image/jpeg", .data_base64 = std::move(*jpeg_base64)};
  co_return platform::CommandOutput::json_text(orvane::json::write_compact(attachment));
}

#pragma GCC diagnostic pop

Result<bool> stop_chat_message(CommandCall& call) {
  if (auto state = call.app_state(); !state) return fail(state.error());
  auto chat = call.managed(&ManagedStates::chat, "chat");
  if (!chat) return fail(chat.error());
  return (*chat)->running.stop();
}

Result<void> resolve_chat_approval(CommandCall& call, const ChatApprovalArgs& args) {
  auto chat = call.managed(&ManagedStates::chat, "chat");
  if (!chat) return fail(chat.error());
  return chat::resolve_chat_approval_request((*chat)->approvals, args.approval_id, args.approved);
}

}  // namespace orvane::app::ipc
