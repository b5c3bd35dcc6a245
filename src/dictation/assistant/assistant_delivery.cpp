#include "dictation/assistant/assistant_delivery.h"

#include <fmt/format.h>

#include <algorithm>

#include "agent/delivery.h"
#include "agent/messages.h"
#include "agent_records/events.h"
#include "agent/reply_checks/reply_text.h"
#include "agent/run_support.h"
#include "audio/pcm/wav.h"
#include "core/runtime/blocking.h"
#include "core/runtime/runtime.h"
#include "core/text.h"
#include "dictation/assistant/run_failure.h"
#include "dictation/log_target.h"
#include "dictation/output/text_output.h"
#include "dictation/result/session_state.h"
#include "history/history_events.h"
#include "history/output/finalize.h"
#include "history/store.h"
#include "log/log.h"
#include "net/error_redaction.h"
#include "recording/recording_state.h"
#include "recording/session/record_finalization.h"
#include "state/app_state.h"

namespace orvane::dictation {

namespace assistant_delivery {

using Delivery = AssistantDelivery;

void emit_completed(DictationServices& services, const agent::AgentRunOutcome& answer) {
  std::optional<std::string> run_id;
  if (!answer.run_id.empty()) run_id = answer.run_id;
  agent::emit_agent_event_for_run(services.events, agent::CompletedEvent{answer.answer_text},
                                  agent::AgentProfile::voice_assistant, run_id);
}

bool restore_clipboard_after_paste(const state::AppState* state) {
  if (!state) return true;
  return !state->config->with(
      [](const config::AppConfig& config) { return config.save_transcription_to_clipboard.value_or(false); });
}

boost::asio::awaitable<void> show(DictationServices& services, std::string kind, std::string message,
                                  std::string_view failure_log) {
  if (auto shown = co_await services.ui.present_notification(std::move(kind), std::move(message)); !shown)
    log::warn(kLogTarget, "{}: {}", failure_log, shown.error());
}

boost::asio::awaitable<void> paste_at_cursor(DictationServices& services, const agent::AgentRunOutcome& answer,
                                             Delivery& delivery) {
  const std::string text = agent::unwrap_code_fence(answer.answer_text).value_or(answer.answer_text);
  if (agent::looks_like_agent_status_report(text)) {
    log::info(kLogTarget, "[Agent] Paste response looked like status/analysis; routing to notify");
    co_await show(services, "agent-notify", answer.answer_text, "[Agent] Failed to show guarded notify notification");
    emit_completed(services, answer);
    co_return;
  }
  state::AppState* state = services.state.get();
  recording::RecordingState* recording = services.recording.get();
  AssistantRunServices* app = services.assistant.get();
  const bool restore = restore_clipboard_after_paste(state);
  const auto current = app && app->foreground ? app->foreground() : std::nullopt;
  std::optional<input::FocusInfo> target = saved_recording_focus_target(recording);
  if (!target) target = current;
  // A run may take minutes: the answer goes only into the window the user spoke to.
  Result<void> pasted{};
  if (auto mismatch = agent::reply_bundle_focus_mismatch_message(target, current)) {
    pasted = fail(std::move(*mismatch));
  } else if (auto done = co_await services.output.paste_via_clipboard(text, true, restore); !done) {
    pasted = fail(done.error());
  }
  if (pasted) {
    log::info(kLogTarget, "[AI Chat] Successfully injected response");
    delivery.outcome.text_delivery = "paste_triggered";
    if (app && app->note_capture_trigger) app->note_capture_trigger(target, "voice_assistant_paste");
    co_return;
  }
  log::error(kLogTarget, "[AI Chat] Failed to inject response: {}", pasted.error());
  auto put_on_clipboard = [&clipboard = services.output.clipboard(), text] { return clipboard.set_text(text); };
  auto written = co_await core::runtime::spawn_blocking(std::move(put_on_clipboard));
  delivery.outcome.user_notice = std::string(kPasteFailedNotice);
  if (!written) {
    log::warn(kLogTarget, "[AI Chat] Fallback clipboard write also failed: {}", written.error());
    delivery.outcome.text_delivery = "failed";
    co_return;
  }
  delivery.outcome.text_delivery = "clipboard_ready";
  co_await show(services, "agent-notify", text + std::string(kOnClipboardSuffix),
                "[AI Chat] Failed to show inject-failure notification");
}

boost::asio::awaitable<void> reply_bundle(DictationServices& services, const agent::AgentRunOutcome& answer,
                                          Delivery& delivery) {
  ReplyBundleDelivery bundle;
  bundle.bundle = answer.reply_bundle;
  bundle.final_text = answer.answer_text;
  if (!answer.run_id.empty()) bundle.run_id = answer.run_id;
  bundle.text_delivery = delivery.outcome.text_delivery;
  bundle.attachment_delivery = delivery.outcome.attachment_delivery;
  AssistantRunServices* app = services.assistant.get();
  if (!app || !app->reply_bundle_desktop) {
    bundle.status = "error";
    bundle.error_message = "No desktop to deliver the reply bundle to";
    bundle.attachment_delivery = "failed";
  } else {
    ReplyBundleServices arm{services.state.get(), services.recording.get(), services.events, services.ui,
                            services.output};
    co_await deliver_reply_bundle(arm, *app->reply_bundle_desktop, bundle);
  }
  delivery.status = bundle.status;
  delivery.error_message = bundle.error_message;
  delivery.outcome.text_delivery = bundle.text_delivery;
  delivery.outcome.attachment_delivery = bundle.attachment_delivery;
  co_await record_reply_bundle_outcome(bundle, app ? app->host.config_dir : nullptr);
}

std::optional<std::string> non_empty(const std::string& text) {
  return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

boost::asio::awaitable<void> finalize_record(DictationServices& services, const AssistantTurn& turn,
                                             const AssistantRunEnd& end, const AssistantRunOutput& output,
                                             Delivery delivery, std::string record_text) {
  history::RunMetadata run;
  run.ai_duration_ms = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(services.clock.now_monotonic() - end.started).count());
  run.asr_duration_ms = turn.asr_duration_ms;
  run.ai_token_usage = output.token_usage;
  run.ai_model = end.model;
  run.asr_provider = turn.asr_provider;
  run.asr_model = turn.asr_model;
  const std::optional<std::string> run_id = non_empty(output.outcome.run_id);
  recording::RecordingState* recording = services.recording.get();

  if (end.record_id) {
    history::VoiceAssistantFinalization input;
    static_cast<history::RunMetadata&>(input) = run;
    input.record_id = *end.record_id;
    input.text = std::move(record_text);
    input.status = delivery.status;
    input.error_message = delivery.error_message;
    input.screenshot_path = output.screenshot_path;
    input.agent_run_id = run_id;
    input.output = std::move(delivery.outcome);
    history::KnowledgeInspector inspect = services.assistant ? services.assistant->inspect_knowledge : nullptr;
    auto staged = co_await history::stage_output_history_task(std::move(input), std::move(inspect));
    if (!staged) {
      log::error(kLogTarget, "[AI Chat] Failed to finalize voice assistant record: {}", staged.error());
    } else if (*staged) {
      history::emit_record_event(&services.events, history::kTranscriptionUpdated, **staged);
      log::info(kLogTarget, "[AI Chat] Voice assistant record finalized: {}", (*staged)->id);
    }
    clear_active_slot_if_matches(recording, DeliverySlot::pending_assistant_record, *end.record_id);
    co_return;
  }
  if (delivery.status != "success") {
    log::warn(kLogTarget, "[AI Chat] Skipped fallback success record for failed desktop delivery");
    co_return;
  }
  if (turn.samples.empty()) co_return;
  history::TranscriptionSaveRequest request;
  static_cast<history::RunMetadata&>(request) = run;
  request.text = std::move(record_text);
  request.audio = audio::write_wav_i16(turn.samples, 48000);
  request.focus_info = recording_focus_info(recording);
  request.record_type = std::string(history::kVoiceAssistant);
  request.voice_instruction = turn.text;
  request.screenshot_path = output.screenshot_path;
  request.agent_run_id = run_id;
  auto saved = co_await history::save_transcription_task(std::move(request));
  if (!saved) {
    log::error(kLogTarget, "[AI Chat] Failed to save transcription: {}", saved.error());
    co_return;
  }
  history::emit_record_event(&services.events, history::kTranscriptionAdded, *saved);
  log::info(kLogTarget, "[AI Chat] Voice assistant record saved: {}", saved->id);
}

// Holds the answer for its delivery, unless a cancel claimed it first; gives
// it back however the delivery ends, also when it is aborted.
class DeliveryClaim {
 public:
  explicit DeliveryClaim(std::shared_ptr<recording::RecordingState> state) {
    if (!state) return;
    held_ = state->try_claim_answer_delivery();
    if (held_) state_ = std::move(state);
  }
  DeliveryClaim(const DeliveryClaim&) = delete;
  DeliveryClaim& operator=(const DeliveryClaim&) = delete;
  ~DeliveryClaim() {
    if (state_) state_->open_assistant_answer();
  }
  bool held() const { return held_; }

 private:
  bool held_ = true;
  std::shared_ptr<recording::RecordingState> state_;
};

}  // namespace assistant_delivery

AssistantDelivery initial_assistant_delivery(const agent::AgentRunOutcome& answer) {
  AssistantDelivery delivery;
  history::OutputHistoryInput& outcome = delivery.outcome;
  const auto& images = answer.generated_images;
  auto any_image = [&images](auto test) { return std::ranges::any_of(images, test); };
  outcome.output_mode = std::string(agent::respond_output_mode_name(answer.output_mode));
  if (answer.reply_bundle) {
    outcome.generated_text = answer.reply_bundle->text;
  } else if (!any_image([](const agent::codex::GeneratedImageInfo& image) { return image.is_answer; })) {
    outcome.generated_text = answer.answer_text;
  }
  if (core::is_blank(outcome.generated_text)) {
    outcome.text_delivery = "not_applicable";
  } else if (answer.reply_bundle && answer.reply_bundle->text_prefilled) {
    outcome.text_delivery = "already_delivered";
  } else {
    outcome.text_delivery = "not_attempted";
  }
  for (const agent::codex::GeneratedImageInfo& image : images)
    outcome.attachments.push_back({image.file_name, image.media_type, "image", image.size_bytes,
                                   history::GeneratedImageSource{image.path}});
  if (answer.reply_bundle) {
    for (const agent::ResolvedAttachment& file : answer.reply_bundle->attachments)
      outcome.attachments.push_back(
          {file.display_name, file.media_type, file.kind, file.size_bytes, history::KnowledgeSource{file.reference}});
  }
  if (outcome.attachments.empty()) {
    outcome.attachment_delivery = "not_applicable";
  } else if (any_image([](const agent::codex::GeneratedImageInfo& image) {
               return image.is_answer && image.clipboard_attempted && !image.copied_to_clipboard;
             })) {
    outcome.attachment_delivery = "failed";
    outcome.user_notice = std::string(kImageCopyFailedNotice);
  } else if (any_image([](const agent::codex::GeneratedImageInfo& image) { return image.copied_to_clipboard; })) {
    outcome.attachment_delivery = "clipboard_ready";
  } else {
    outcome.attachment_delivery = "not_attempted";
  }
  outcome.send_verification = "unknown";
  return delivery;
}

std::string settle_assistant_outcome(AssistantDelivery& delivery, const agent::AgentRunOutcome& answer) {
  history::OutputHistoryInput& outcome = delivery.outcome;
  // Pasted attachments are only part of the answer when an image never reached the clipboard.
  if (answer.output_mode == agent::RespondOutputMode::reply_bundle && outcome.attachment_delivery == "paste_triggered" &&
      std::ranges::any_of(answer.generated_images,
                          [](const agent::codex::GeneratedImageInfo& image) { return !image.copied_to_clipboard; }))
    outcome.attachment_delivery = "partial";
  if (!outcome.user_notice) outcome.user_notice = delivery.error_message;
  if (core::is_blank(outcome.generated_text) && !outcome.attachments.empty())
    return fmt::format("已生成 {} 个输出附件", outcome.attachments.size());
  return outcome.generated_text;
}

boost::asio::awaitable<void> deliver_assistant_answer(DictationServices& services, const AssistantTurn& turn,
                                                      AssistantRunEnd end, AssistantRunOutput output) {
  using namespace assistant_delivery;
  const agent::AgentRunOutcome& answer = output.outcome;
  log::info(kLogTarget, "[AI Chat] Got response: {} chars, mode={}", core::count_chars(answer.answer_text),
            agent::respond_output_mode_log_name(answer.output_mode));
  recording::RecordingState* recording = services.recording.get();
  const DeliveryClaim claim(services.recording);
  if (!claim.held()) {
    log::info(kLogTarget, "[AI Chat] The run was cancelled before its answer was delivered");
    co_return;
  }
  // A slow paste or notification must not trip the watchdog.
  if (recording) {
    recording->abort_processing_timeout();
  }
  Delivery delivery = initial_assistant_delivery(answer);
  switch (answer.output_mode) {
    case agent::RespondOutputMode::paste_at_cursor:
      co_await paste_at_cursor(services, answer, delivery);
      break;
    case agent::RespondOutputMode::reply_bundle:
      co_await reply_bundle(services, answer, delivery);
      break;
    case agent::RespondOutputMode::notify:
      log::info(kLogTarget, "[Agent] Successful notify mode: silent");
      emit_completed(services, answer);
      break;
    case agent::RespondOutputMode::notify_warning:
    case agent::RespondOutputMode::notify_error: {
      log::info(kLogTarget, "[Agent] Warning/error notify mode: not injecting text");
      const bool warning = answer.output_mode == agent::RespondOutputMode::notify_warning;
      co_await show(services, warning ? "agent-notify-warning" : "agent-notify-error", answer.answer_text,
                    "[Agent] Failed to show notify notification");
      emit_completed(services, answer);
      break;
    }
  }

  std::string record_text = settle_assistant_outcome(delivery, answer);
  if (recording) recording->finish_processing();
  (void)core::emit_event_str(services.events, "recording-status-changed", "idle");
  if (services.ui.has_overlay()) services.ui.move_overlay_offscreen();
  core::runtime::Runtime::current()->spawn(recording::hide_agent_log_after_delay(services.ui));
  co_await finalize_record(services, turn, end, output, std::move(delivery), std::move(record_text));
}

boost::asio::awaitable<void> finish_failed_assistant_run(DictationServices& services, AssistantRunEnd end,
                                                         std::string failure) {
  log::error(kLogTarget, "[AI Chat] Failed: {}", net::redact_provider_error(failure));
  AssistantNotice notice = classify_assistant_failure(end.provider, failure);
  recording::RecordingState* recording = services.recording.get();
  if (end.record_id) {
    co_await recording::finalize_voice_assistant_record(services.events,
                                                        agent::agent_failure_notice(notice.kind, notice.message),
                                                        *end.record_id);
    clear_active_slot_if_matches(recording, DeliverySlot::pending_assistant_record, *end.record_id);
  }
  if (!ends_processing(recording)) co_return;
  (void)services.ui.position_overlay_at_cursor_monitor();
  (void)core::emit_event_str(services.events, "recording-status-changed", "idle");
  core::runtime::Runtime::current()->spawn(
      show_assistant_notification_task(services, std::move(notice.kind), std::move(notice.message)));
}

}  // namespace orvane::dictation
