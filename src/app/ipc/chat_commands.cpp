#include "app/ipc/chat_commands.h"

#include "agent/clipboard/clipboard_image_jpeg.h"
#include "agent/run_support.h"
#include "ai/provider_resolution.h"
#include "ai/providers/provider_registry.h"
#include "app/agent/run_desktop.h"
#include "app/dictation/dictation_runtime.h"
#include "chat/attachment_limits.h"
#include "chat/chat_tool_set.h"
#include "chat/log_target.h"
#include "chat/chat_services.h"
#include "chat/runner/turn.h"
#include "chat/turn_events.h"
#include "config/app_config.h"
#include "chat/records_json.h"
#include "core/base64.h"
#include "core/config_dir.h"
#include "core/runtime/blocking.h"
#include "core/runtime/task_waits.h"
#include "log/log.h"
#include "memory/storage/soul.h"
#include "platform/clipboard.h"
#include "screenshot/screenshot_capture.h"

namespace orvane::app::ipc {

// g++ 12 reports a mismatched delete inside Asio's coroutine frame allocator
// for these coroutines; the frame is allocated and freed by the same class.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace chat_commands {

inline constexpr std::string_view kChatTaskPanicked = "助理任务异常结束: ";

chat::ChatTurnEnvironment turn_environment(AppHandle& app, chat::ChatServices& chat,
                                           std::shared_ptr<state::AppState> state) {
  auto current_config = [state]() -> Result<config::AppConfig> {
    return state->config->with([](const config::AppConfig& live) { return config::clone_app_config(live); });
  };
  agent::ChatToolFactories tools = chat::chat_tool_factories(chat.sessions, app.runtime.clock());
  tools.read_file = app_read_file_tool(app, app.states.recording_state.get());
  auto attach_desktop = [&app, state](agent::ToolContext& context) { attach_run_desktop(context, app, state); };
  return chat::ChatTurnEnvironment{.services = {app.events, chat.sessions, chat.approvals},
                                   .current_app_config = std::move(current_config),
                                   .run_codex = {},
                                   .tools = std::move(tools),
                                   .attach_desktop = std::move(attach_desktop)};
}

}  // namespace chat_commands

// The turn runs as a task of its own, so a stop can abort it at any wait;
// this call holds the one running-chat slot until the turn has ended and a
// stopped turn's session is repaired.
Task<void> send_chat_message(CommandCall call, SendChatArgs args) {
  using namespace chat_commands;
  if (auto fits = chat::check_chat_attachments(args.attachments); !fits) co_return fits;
  auto config_dir = core::app_config_dir();
  if (!config_dir) co_return fail(config_dir.error());
  auto state = call.app_state();
  if (!state) co_return fail(state.error());
  auto chat = call.managed(&ManagedStates::chat, "chat");
  if (!chat) co_return fail(chat.error());

  const config::AppConfig config =
      (*state)->config->with([](const config::AppConfig& live) { return config::clone_app_config(live); });
  const std::optional<std::string> login_token = co_await (*state)->auth_token->get_restored();
  const auto& provider = args.chat_provider ? args.chat_provider : args.codex_provider;
  const auto& model = args.chat_model ? args.chat_model : args.codex_model;
  auto selection = ai::normalize_chat_model_selection(config, provider, model, args.chat_reasoning_effort, login_token);
  if (!selection) co_return fail(selection.error());

  // A failure of the account's own model service is worded by that service's rules.
  const bool member_service = ai::wire_provider(selection->provider).member_service;
  auto claim = (*chat)->running.start();
  if (!claim) co_return fail(claim.error());
  chat::ChatTurnRequest request{.config_dir = *config_dir,
                                .selection = std::move(*selection),
                                .text = std::move(args.text),
                                .attachments = std::move(args.attachments),
                                .append_user_message = !args.retry.value_or(false),
                                .cancel = claim->cancel};
  const std::shared_ptr<chat::ChatStopExit> stop_exit = request.stop_exit;
  auto task = call.app().runtime.spawn(
      chat::run_chat_turn(turn_environment(call.app(), **chat, *state), std::move(request)));
  (void)(*chat)->running.attach_abort(claim->run_id, task);
  auto joined = co_await core::runtime::join_async(std::move(task));

  Result<void> outcome;
  if (joined) {
    outcome = std::move(*joined);
  } else if (joined.error().kind == core::runtime::JoinError::Kind::aborted) {
    auto after_stop = [bus = &call.app().events, chat = *chat, dir = *config_dir, stop_exit] {
      if (!stop_exit->claim()) return stop_exit->wait_finished();  // the turn saw the stop first
      chat::finish_cancelled_chat_task(*bus, chat->sessions, dir);
    };
    co_await core::runtime::spawn_blocking(std::move(after_stop));
  } else {
    outcome = fail(std::string(kChatTaskPanicked) + joined.error().message);
  }
  (*chat)->running.finish(claim->run_id);
  if (!outcome && member_service) {
    if (auto worded = agent::account_chat_error_message(outcome.error())) outcome = fail(std::move(*worded));
  }
  co_return outcome;
}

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

// The read and the encoding run on the blocking pool, off the command's worker.
Task<Answer<std::optional<chat::Attachment>>> read_clipboard_image_for_chat(CommandCall call) {
  std::shared_ptr<platform::Clipboard> clipboard = desktop_clipboard(call.app().states.dictation.get());
  if (!clipboard) co_return fail("the desktop has no clipboard");
  auto job = [clipboard]() -> Result<chat::Attachment> {
    auto image = clipboard->read_image();
    if (!image) return fail(image.error());
    // The file as it was copied, as a pasted file keeps its type; a PNG too
    // large to send goes as the smaller JPEG.
    if (!image->png.empty() && image->png.size() <= chat::kMaxChatAttachmentBytes) {
      return chat::Attachment{.media_type = "image/png", .data_base64 = core::base64_encode(image->png)};
    }
    auto jpeg = agent::encode_clipboard_image_jpeg(std::move(image->rgba), image->width, image->height);
    if (!jpeg) return fail(jpeg.error());
    return chat::Attachment{.media_type = "image/jpeg", .data_base64 = std::move(*jpeg)};
  };
  auto attachment = co_await core::runtime::spawn_blocking(std::move(job));
  if (!attachment) {
    // Most often the clipboard simply holds no image: a paste of nothing.
    log::info(chat::kLogTarget, "[Chat] No image read from the clipboard: {}", attachment.error());
    co_return platform::CommandOutput::json_text("null");
  }
  co_return platform::CommandOutput::json_text(orvane::json::write_compact(*attachment));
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

Result<void> resolve_agent_approval(CommandCall& call, const ChatApprovalArgs& args) {
  auto slot = call.managed(&ManagedStates::voice_approvals, "voice approvals");
  if (!slot) return fail(slot.error());
  return chat::resolve_chat_approval_request(**slot, args.approval_id, args.approved);
}

}  // namespace orvane::app::ipc
