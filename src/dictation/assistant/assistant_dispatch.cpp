#include "dictation/assistant/assistant_dispatch.h"

#include "agent/run_support.h"
#include "ai/provider_kinds.h"
#include "ai/provider_resolution.h"
#include "audio/pcm/wav.h"
#include "core/config_dir.h"
#include "core/runtime/blocking.h"
#include "core/runtime/runtime.h"
#include "core/runtime/time.h"
#include "dictation/assistant/assistant_delivery.h"
#include "dictation/assistant/assistant_run.h"
#include "dictation/log_target.h"
#include "dictation/result/session_state.h"
#include "history/assistant_records.h"
#include "history/history_events.h"
#include "log/log.h"
#include "recording/recording_state.h"
#include "recording/session/record_finalization.h"
#include "recording/session/session_helpers.h"
#include "state/app_state.h"

namespace orvane::dictation {

namespace assistant_dispatch {

constexpr std::string_view kNotConfigured = "llm-not-configured";

boost::asio::awaitable<std::optional<std::string>> create_processing_record(DictationServices& services,
                                                                            const AssistantTurn& turn) {
  history::AssistantProcessingRecord values;
  values.wav = audio::write_wav_i16(turn.samples, 48000);
  values.voice_instruction = turn.text;
  values.asr_duration_ms = turn.asr_duration_ms;
  values.asr_provider = turn.asr_provider;
  values.asr_model = turn.asr_model;
  values.focus_info = recording_focus_info(services.recording.get());
  // A named job: g++ 12 destroys a lambda temporary inside a co_await expression twice.
  auto job = [values = std::move(values)]() mutable {
    auto config_dir = core::app_config_dir();
    if (!config_dir) return Result<history::TranscriptionRecord>(fail(config_dir.error()));
    return history::create_assistant_processing_record(*config_dir, std::move(values));
  };
  auto created = co_await core::runtime::spawn_blocking(std::move(job));
  if (!created) {
    log::error(kLogTarget, "[AI Chat] Failed to create voice assistant pending record: {}", created.error());
    co_return std::nullopt;
  }
  if (services.recording) services.recording->set_pending_assistant_record_id(created->id);
  history::emit_record_event(&services.events, history::kTranscriptionAdded, *created);
  co_return created->id;
}

std::optional<ai::ProviderRequestSettings> resolve_settings(const state::AppState* state) {
  if (!state) return std::nullopt;
  const config::AppConfig config = state::current_app_config(*state);
  auto settings = ai::resolve_assistant_request_settings(config, recording::current_auth_token_opt(*state));
  if (!settings) {
    log::warn(kLogTarget, "[AI Chat] Voice assistant cannot run: {}", settings.error());
    return std::nullopt;
  }
  return std::move(*settings);
}

boost::asio::awaitable<void> end_not_configured(DictationServices& services, const std::optional<std::string>& record_id) {
  log::warn(kLogTarget, "[AI Chat] AI chat config not available, showing {} notification", kNotConfigured);
  recording::RecordingState* recording = services.recording.get();
  if (record_id) {
    co_await recording::finalize_voice_assistant_record(
        services.events, agent::agent_failure_notice(kNotConfigured, std::nullopt), *record_id);
    clear_active_slot_if_matches(recording, DeliverySlot::pending_assistant_record, *record_id);
  }
  if (!ends_processing(recording)) co_return;
  (void)services.ui.position_overlay_at_cursor_monitor();
  (void)core::emit_event_str(services.events, "recording-status-changed", "idle");
  core::runtime::Runtime::current()->spawn(
      show_assistant_notification_task(services, std::string(kNotConfigured), std::nullopt));
}

// Marks the voice assistant's run as under way while it lives, so a global
// Escape can cancel it; cleared however the run ends, also when aborted.
class RunUnderWay {
 public:
  explicit RunUnderWay(DictationState* state) : flag_(state ? state->agent_running : nullptr) {
    if (flag_) flag_->store(true);
  }
  RunUnderWay(const RunUnderWay&) = delete;
  RunUnderWay& operator=(const RunUnderWay&) = delete;
  ~RunUnderWay() {
    if (flag_) flag_->store(false);
  }

 private:
  std::shared_ptr<config::Flag> flag_;
};

boost::asio::awaitable<Result<AssistantRunOutput>> run_under_way(DictationServices& services,
                                                                 const AssistantTurn& turn,
                                                                 const AssistantRunStart& start) {
  const RunUnderWay under_way(services.dictation_state.get());
  co_return co_await start_assistant_run(services, turn, start);
}

}  // namespace assistant_dispatch

boost::asio::awaitable<void> run_assistant_road(DictationServices& services, AssistantTurn turn) {
  using namespace assistant_dispatch;
  log::info(kLogTarget, "[AI Chat] Input assistant triggered (source: {}), invoking AI chat", turn.trigger_source);
  if (services.recording) services.recording->open_assistant_answer();
  std::optional<std::string> record_id;
  if (!turn.samples.empty()) record_id = co_await create_processing_record(services, turn);

  // The account's models need the session, which a start-up may still be reading.
  if (services.state) (void)co_await services.state->auth_token->get_restored();
  std::optional<ai::ProviderRequestSettings> settings = resolve_settings(services.state.get());
  if (!settings) {
    co_await end_not_configured(services, record_id);
    co_return;
  }
  const std::uint64_t timeout = ai::assistant_timeout_secs(settings->provider);
  if (services.arm_processing_timeout) services.arm_processing_timeout(timeout);
  log::info(kLogTarget, "[AI Chat] Processing timeout set to {}s for provider={}", timeout, settings->provider);
  log::info(kLogTarget, "[AI Chat] Request params: endpoint={}, model={}", settings->endpoint, settings->model);
  AssistantRunEnd end{record_id, settings->provider, settings->model, services.clock.now_monotonic()};
  AssistantRunStart start{record_id, std::move(*settings)};
  Result<AssistantRunOutput> ran = co_await run_under_way(services, turn, start);
  if (!ran) {
    co_await finish_failed_assistant_run(services, std::move(end), std::move(ran.error()));
    co_return;
  }
  co_await deliver_assistant_answer(services, turn, std::move(end), std::move(*ran));
}

boost::asio::awaitable<void> show_assistant_notification_task(DictationServices& services, std::string kind,
                                                              std::optional<std::string> message) {
  const bool error_variant = message.has_value();
  if (auto shown = co_await services.ui.present_notification(kind, std::move(message)); !shown) {
    if (error_variant) {
      log::error(kLogTarget, "[AI Chat] Failed to show error notification: {}", shown.error());
    } else {
      log::error(kLogTarget, "[AI Chat] Failed to show not-configured notification: {}", shown.error());
    }
  }
  recording::RecordingState* recording = services.recording.get();
  if (!recording || !recording->recording()) services.ui.move_overlay_offscreen();
  if (!error_variant) co_return;
  co_await core::runtime::sleep(std::chrono::seconds(1) + std::chrono::nanoseconds(200'000'000));
  if (auto hidden = services.ui.hide_agent_log(); !hidden)
    log::warn(kLogTarget, "[AI Chat] Failed to hide the agent log: {}", hidden.error());
}

}  // namespace orvane::dictation
