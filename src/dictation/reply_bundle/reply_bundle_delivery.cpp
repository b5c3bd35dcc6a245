/*
 * Delivers an agent's reply, a body text and a group of attachments, into the input field where
 * the recording began. The steps run in a fixed order: validate the bundle, compare the focus,
 * paste the body, copy the files to the clipboard, compare the focus again, paste the files. Body
 * and files share one clipboard, so the files may replace the body only after its paste is over. A
 * failed step ends the delivery through fail_with, and the fields of ReplyBundleDelivery keep how
 * far it got. The message itself is not sent, only filled in.
 */
#include "dictation/reply_bundle/reply_bundle_delivery.h"

#include <fmt/format.h>

#include <chrono>

#include "agent/clipboard/attachment_clipboard.h"
#include "agent/delivery.h"
#include "agent_records/events.h"
#include "agent_records/run_store.h"
#include "config/app_config.h"
#include "core/config_dir.h"
#include "core/runtime/blocking.h"
#include "core/runtime/time.h"
#include "core/text.h"
#include "dictation/log_target.h"
#include "dictation/output/text_output.h"
#include "dictation/result/session_state.h"
#include "log/log.h"
#include "recording/recording_app.h"
#include "state/app_state.h"

namespace orvane::dictation {

namespace reply_bundle_delivery {

using namespace std::chrono_literals;

// A fixed failure message: the notification kind, the text for the user, and the warning for the
// log.
struct Notice {
  std::string_view kind;
  std::string_view text;
  std::string_view unshown_log;  // the warning when the notification cannot be shown, with "{}"
};

constexpr Notice kPreflight{"agent-notify-error", "无法安全准备知识库附件；正文未粘贴，消息也未发送。请重新尝试。",
                            "[Agent] Failed to show ReplyBundle preflight error: {}"};
constexpr Notice kFocus{"agent-notify-warning",
                        "检测到原输入目标已变化或无法确认。为避免粘贴到错误窗口，本次未填入正文或附件；消息尚未发送。请回到原输入框后重试。",
                        "[Agent] Failed to show ReplyBundle focus warning: {}"};
constexpr Notice kBodyOnClipboard{"agent-notify-warning",
                                  "正文自动粘贴失败，正文已复制到剪贴板。为避免覆盖正文，附件尚未准备；请先手动粘贴正文后重试。消息尚未发送。",
                                  "[Agent] Failed to show ReplyBundle text fallback: {}"};
constexpr Notice kBodyLost{"agent-notify-error", "正文自动粘贴失败，剪贴板回退也失败；附件尚未准备，消息未发送。请重新尝试。",
                           "[Agent] Failed to show ReplyBundle text fallback: {}"};
constexpr Notice kCopyFailedWithBody{"agent-notify-error", "正文已填入，但附件组未能复制到剪贴板。消息尚未发送，请重新尝试附件。",
                                     "[Agent] Failed to show attachment clipboard error: {}"};
constexpr Notice kCopyFailed{"agent-notify-error", "附件组未能复制到剪贴板，消息尚未发送。请重新尝试。",
                             "[Agent] Failed to show attachment clipboard error: {}"};
constexpr std::string_view kPasteFailedLog = "[Agent] Failed to show attachment auto-paste fallback: {}";
constexpr std::string_view kDelivered = "已触发回复正文和附件的自动粘贴，尚未发送";
// Bounds the wait for the clipboard write, so that a stuck clipboard ends as a failed copy instead
// of holding up the delivery.
constexpr auto kCopyTimeLimit = 8s;
constexpr auto kBeforeAttachmentPaste = 120ms;

void emit_agent_event(ReplyBundleServices& services, const ReplyBundleDelivery& delivery, const agent::AgentEvent& event) {
  agent::emit_agent_event_for_run(services.events, event, agent::AgentProfile::voice_assistant, delivery.run_id);
}

// Shows the notice, then reports it as the run's error event; the delivery fails with it.
boost::asio::awaitable<void> fail_with(ReplyBundleServices& services, ReplyBundleDelivery& delivery, std::string kind,
                                       std::string text, std::string_view unshown_log) {
  delivery.status = "error";
  // The same text goes to the record, the notification and the error event, so the three agree.
  delivery.error_message = text;
  if (auto shown = co_await services.ui.present_notification(kind, text); !shown) {
    // The format string arrives at run time and must contain exactly one "{}" for the error. A
    // notification that cannot be shown is only logged; the error event still follows.
    log::warn(kLogTarget, fmt::runtime(unshown_log), shown.error());
  }
  emit_agent_event(services, delivery, agent::ErrorEvent{text});
}

boost::asio::awaitable<void> fail_with(ReplyBundleServices& services, ReplyBundleDelivery& delivery, const Notice& notice) {
  co_await fail_with(services, delivery, std::string(notice.kind), std::string(notice.text), notice.unshown_log);
}

// Captures the foreground window on a blocking thread. The desktop is held by reference and must
// outlive the call.
boost::asio::awaitable<std::optional<input::FocusInfo>> foreground_now(ReplyBundleDesktop& desktop) {
  auto capture = [&foreground = desktop.foreground] { return foreground.capture(); };
  co_return co_await core::runtime::spawn_blocking(std::move(capture));
}

// Tells whether the paste should put the old clipboard content back. It does so unless the user
// asked to keep transcriptions on the clipboard; a missing state or an unset option also means
// restore.
bool restore_after_paste(const state::AppState* state) {
  if (state == nullptr) return true;
  return !state::current_app_config(*state).save_transcription_to_clipboard.value_or(false);
}

// Names the group in the notice about a failed paste: a single file by its display name, three
// files as "3 个附件".
std::string group_label(const std::vector<agent::DeliveryAttachment>& attachments) {
  if (attachments.size() == 1) return attachments.front().display_name;
  return fmt::format("{} 个附件", attachments.size());
}

}  // namespace reply_bundle_delivery

// The desktop and the delivery are references that must live until the coroutine ends. The status
// is written only on failure, so a successful run leaves the value the caller put there.
boost::asio::awaitable<void> deliver_reply_bundle(ReplyBundleServices services, ReplyBundleDesktop& desktop,
                                                  ReplyBundleDelivery& delivery) {
  using namespace reply_bundle_delivery;
  // Preflight: the bundle is still exactly what the run selected.
  Result<agent::ValidatedReplyBundle> validated = fail("Agent returned ReplyBundle mode without bundle data");
  if (delivery.bundle) {
    // The check takes copies of the bundle and the final text because it runs on another thread.
    // If there is no bundle, the error set above stands and the preflight fails.
    auto check = [bundle = *delivery.bundle, final_text = delivery.final_text] {
      return agent::validate_reply_bundle(core::app_config_dir(), final_text, bundle);
    };
    validated = co_await core::runtime::spawn_blocking(std::move(check));
  }
  if (!validated) {
    log::error(kLogTarget, "[Agent] ReplyBundle preflight rejected delivery: {}", validated.error());
    delivery.attachment_delivery = "failed";
    co_await fail_with(services, delivery, kPreflight);
    co_return;
  }
  // A blank body is not pasted; the delivery then consists of the attachments alone.
  const bool has_text = !core::is_blank(validated->body);
  const std::string label = group_label(validated->attachments);
  // The place where the recording was made, read once and used for both focus checks.
  const std::optional<input::FocusInfo> target = saved_recording_focus_target(services.recording);

  // Nothing has been pasted or copied yet, so a changed window ends the delivery with the
  // clipboard untouched.
  if (auto mismatch = agent::reply_bundle_focus_mismatch_message(target, co_await foreground_now(desktop))) {
    log::warn(kLogTarget, "[Agent] ReplyBundle delivery skipped before text injection: {}", *mismatch);
    co_await fail_with(services, delivery, kFocus);
    co_return;
  }

  if (has_text) {
    const bool restore = restore_after_paste(services.state);
    // Either way the paste completes 1.2 s after the shortcut: inside the
    // restore, or waiting for the target to read the clipboard.
    auto pasted = co_await services.output.paste_via_clipboard(validated->body, true, restore);
    if (!pasted) {
      log::error(kLogTarget, "[Agent] ReplyBundle text injection failed: {}", pasted.error());
      // Fallback after a failed paste: the body is left on the clipboard for the user to paste by
      // hand.
      auto put_on_clipboard = [&clipboard = services.output.clipboard(), body = validated->body] {
        return clipboard.set_text(body);
      };
      if (co_await core::runtime::spawn_blocking(std::move(put_on_clipboard))) {
        delivery.text_delivery = "clipboard_ready";
        co_await fail_with(services, delivery, kBodyOnClipboard);
      } else {
        delivery.text_delivery = "failed";
        co_await fail_with(services, delivery, kBodyLost);
      }
      // Stops here even when the fallback worked, because copying the files now would overwrite
      // the body on the clipboard.
      co_return;
    }
    log::info(kLogTarget, "[Agent] ReplyBundle text injected successfully");
    delivery.text_delivery = "paste_triggered";
  }
  // Reached after the body's paste or when there was no body, so it means that no text is
  // outstanding, not that some was pasted.
  delivery.text_ready = true;

  std::vector<std::filesystem::path> files;
  for (const agent::DeliveryAttachment& attachment : validated->attachments) files.push_back(attachment.path);
  auto copied = co_await core::runtime::timeout(
      kCopyTimeLimit, agent::copy_attachments_to_clipboard(desktop.file_clipboard, std::move(files)));
  // The outer value is empty when the time limit passed, the inner one holds an error when the
  // copy failed. Both are treated alike.
  if (!copied || !*copied) {
    delivery.attachment_delivery = "failed";
    log::error(kLogTarget, "[Agent] ReplyBundle attachment clipboard write failed");
    co_await fail_with(services, delivery, has_text ? kCopyFailedWithBody : kCopyFailed);
    co_return;
  }
  // Remains the final value if the paste below is refused, which matches the notice that the files
  // are still on the clipboard.
  delivery.attachment_delivery = "clipboard_ready";

  co_await core::runtime::sleep(kBeforeAttachmentPaste);
  // Captured afresh, because the user may have switched windows during the body's paste, the copy
  // or the pause.
  const std::optional<input::FocusInfo> current = co_await foreground_now(desktop);
  auto paste = [&keys = desktop.keys, target, current] { return agent::paste_attachment_via_shortcut(target, current, keys); };
  // The returned value is the reason for not pasting; an empty one means the shortcut was
  // triggered.
  if (auto refused = co_await core::runtime::spawn_blocking(std::move(paste))) {
    log::warn(kLogTarget, "[Agent] ReplyBundle attachment auto-paste skipped or failed: {}", *refused);
    co_await fail_with(services, delivery, "agent-notify-warning",
                       fmt::format("附件“{}”未能自动粘贴，已保留在剪贴板。请确认光标仍在原输入框后手动粘贴；消息尚未发送。", label),
                       kPasteFailedLog);
    co_return;
  }
  // Records that the shortcut went out, not that the target accepted the files.
  // record_reply_bundle_outcome needs this flag to count the delivery as a success.
  delivery.paste_triggered = true;
  delivery.attachment_delivery = "paste_triggered";
  log::info(kLogTarget, "[Agent] ReplyBundle attachment paste shortcut triggered");
  emit_agent_event(services, delivery, agent::CompletedEvent{std::string(kDelivered)});
}

boost::asio::awaitable<void> record_reply_bundle_outcome(const ReplyBundleDelivery& delivery,
                                                         std::function<Result<std::filesystem::path>()> config_dir) {
  // Without a run id there is no run to attach the outcome to.
  if (!delivery.run_id) co_return;
  // Takes its values out of the delivery before moving to a blocking thread. A status of "success"
  // alone is not enough: if the attachment paste was not triggered, the outcome is recorded as
  // failed. The count comes from the bundle as the agent gave it, and is 0 without one.
  auto write = [config_dir = std::move(config_dir), run_id = *delivery.run_id,
                failed = !(delivery.status == "success" && delivery.paste_triggered),
                count = delivery.bundle ? delivery.bundle->attachments.size() : 0,
                text_ready = delivery.text_ready]() -> Result<void> {
    // A given config_dir function replaces the application's own directory; an empty one falls
    // back to it.
    auto dir = config_dir ? config_dir() : core::app_config_dir();
    if (!dir) return {};  // skipped silently
    return agent::record_reply_bundle_delivery_outcome(*dir, run_id, failed, count, text_ready);
  };
  // A failed write is only logged, since the delivery itself is already over.
  if (!co_await core::runtime::spawn_blocking(std::move(write))) {
    log::warn(kLogTarget, "[Agent] Failed to persist ReplyBundle delivery outcome");
  }
}

}  // namespace orvane::dictation
