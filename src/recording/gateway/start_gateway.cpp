/*
 * Decides whether a recording may start and, if so, claims it and puts a new session in place. A
 * request passes the toggle stop, maintenance, debounce, processing, device and speech checks in
 * that order, then the claim in the shared recording state, then the assistant check. After that
 * the session is built, handed to the caller's callback and announced through events and the
 * overlay. The public start request supplies a callback that launches the start task, so audio
 * work can begin while the window work here is still going on.
 */
#include "recording/gateway/start_gateway.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>

#include "core/uuid.h"
#include "log/log.h"
#include "recording/gateway/gateway_cards.h"
#include "recording/gateway/speech_credentials.h"
#include "recording/gateway/start_task.h"
#include "recording/log_target.h"
#include "recording/session/session_helpers.h"

namespace orvane::recording {

namespace {

// Labels the device setting for the timing log. Any value other than the two keywords is logged as
// "fixed", so the configured value itself does not appear there.
std::string_view device_path_label(const std::optional<std::string>& audio_device) {
  if (!audio_device) return "auto";
  if (*audio_device == "system") return "system";
  if (*audio_device == "follow_system") return "follow_system";
  return "fixed";
}

// "assistant" or "input": what the hotkey settings make of this mode.
std::string_view function_label(const config::HotkeyConfig& hotkeys, RecordingMode mode) {
  using config::HotkeyPressAction;
  using config::HotkeyPressMode;
  // The default for a press without an action of its own. With LongPressRecord, holding gives
  // "input" and toggling gives "assistant"; with any other mode the two are swapped. An explicitly
  // set action takes precedence over this.
  const bool long_press_records = hotkeys.unified_hotkey_mode == HotkeyPressMode::LongPressRecord;
  switch (mode) {
    case RecordingMode::press_hold:
      if (hotkeys.long_press_action) {
        return *hotkeys.long_press_action == HotkeyPressAction::VoiceAssistant ? "assistant" : "input";
      }
      return long_press_records ? "input" : "assistant";
    case RecordingMode::toggle:
      if (hotkeys.short_press_action) {
        return *hotkeys.short_press_action == HotkeyPressAction::VoiceAssistant ? "assistant" : "input";
      }
      return long_press_records ? "assistant" : "input";
    case RecordingMode::none:
      break;
  }
  return "input";
}

void emit_active_function(RecordingApp& app, std::string_view function, bool ai_enabled) {
  // The ordered JSON type keeps "function" ahead of "aiEnabled" in the emitted text.
  nlohmann::ordered_json payload{{"function", function}, {"aiEnabled", ai_enabled}};
  (void)app.events.emit(std::nullopt, "active-function-changed",
                        [&]() -> Result<std::string> { return payload.dump(); });
}

// Places the overlay for a refusal card; a failure does not matter here.
void place_overlay_for_card(RecordingApp& app) { (void)app.ui.position_overlay_at_cursor_monitor(); }

// Step 3: true when the request falls inside the window; otherwise the
// request becomes the last attempt.
bool debounced(RecordingApp& app, RecordingRequestSource source) {
  const std::optional<std::uint64_t> since_last =
      app.recording_state->debounce_start_request(app.clock().now_monotonic());
  if (!since_last) return false;
  log::warn(kLogTarget, "[RecordingGateway] Start request debounced - only {}ms since last attempt (source: {})",
            *since_last, request_source_name(source));
  return true;
}

}  // namespace

// A refusal before try_begin_recording succeeds has no claim to undo, while one after it must
// release the recording before returning. Keep this in mind when moving a check or adding one.
StartDecision admit_recording_start(RecordingApp& app, RecordingMode mode, RecordingRequestSource source,
                                    const SessionReady& session_ready) {
  RecordingState& state = *app.recording_state;
  const core::Clock& clock = app.clock();
  const MonotonicInstant t0 = clock.now_monotonic();
  const std::string_view source_name = request_source_name(source);
  auto total_ms = [&] { return elapsed_ms(t0, clock.now_monotonic()); };

  // Comes before the debounce, which could otherwise swallow a stop that follows closely on the
  // start. Both the request and the running recording must be in toggle mode; any other
  // combination goes on to the checks below.
  if (mode == RecordingMode::toggle && state.recording() &&
      state.recording_mode() == RecordingMode::toggle) {
    log::info(kLogTarget, "[RecordingGateway] Toggle mode switch detected - stopping recording (source: {})",
              source_name);
    return request_stop_recording(app, source) ? StartDecision::toggle_stopped : StartDecision::refused;
  }

  // Tested before the debounce, so a request turned away by maintenance does not count as an
  // attempt and does not hold up the next one.
  if (state.recording_maintenance_active()) {
    log::warn(kLogTarget, "[RecordingGateway] Recording start rejected - recording maintenance is active (source: {})",
              source_name);
    emit_recording_status(app, "idle");
    return StartDecision::refused;
  }

  // A request that passes here counts as an attempt even if a later check refuses it, so an
  // immediate retry can be debounced.
  if (debounced(app, source)) return StartDecision::refused;

  if (state.processing()) {
    log::warn(kLogTarget,
              "[RecordingGateway] Recording start rejected - previous transcription still processing (source: {})",
              source_name);
    // The status repeats "processing" and not "idle", because the earlier run is still under way.
    emit_recording_status(app, "processing");
    // A dictation's task shows the task-busy card; an assistant run's
    // overlay already says it thinks, unless it waits for the answer on its
    // card: then the overlay asks for that answer, so that nothing the user
    // says is lost unawares.
    auto processed_source = state.processing_trigger_source();
    // Without a trigger source neither branch applies, and the status event above is the whole
    // response.
    if (processed_source && !is_assistant_trigger_source(*processed_source)) {
      show_task_busy_card(app);
    } else if (processed_source && app.neighbours.assistant_card_waiting()) {
      log::info(kLogTarget, "[RecordingGateway] The assistant waits for the answer on its card: the overlay says so (source: {})",
                source_name);
      (void)core::emit_event_str(app.events, "recording-start-refused", kAwaitingApprovalRefusal);
    }
    return StartDecision::refused;
  }

  MonotonicInstant step = clock.now_monotonic();
  // Holding a shared pointer keeps the audio host alive for the rest of this call.
  std::shared_ptr<audio::AudioHost> host = app.capture.host;
  log::info(kLogTarget, "[Timing] audio host: {}ms (total: {}ms)", elapsed_ms(step, clock.now_monotonic()),
            total_ms());
  step = clock.now_monotonic();
  // Works on a copy, so the configuration is not locked during the device check. It is fetched
  // again at later steps to pick up settings changed in the meantime.
  config::AppConfig config = state::current_app_config(*app.state);
  log::info(kLogTarget, "[Timing] config.lock().clone: {}ms (total: {}ms)", elapsed_ms(step, clock.now_monotonic()),
            total_ms());

  // The system's default capture device decides; a configured device does not help without one.
  step = clock.now_monotonic();
  // A missing audio host is treated like a missing device.
  const bool has_input_device = host && host->default_input().has_value();
  log::info(kLogTarget, "[Timing] device check (path={}): {}ms (total: {}ms)", device_path_label(config.audio_device),
            elapsed_ms(step, clock.now_monotonic()), total_ms());
  if (!has_input_device) {
    log::error(kLogTarget, "[RecordingGateway] No audio input device available, rejecting recording start");
    (void)core::emit_event_str(app.events, "recording-error", kNoInputDeviceMessage);
    // The overlay is placed before the card is launched, because the card's task moves it
    // off-screen again at the end.
    place_overlay_for_card(app);
    show_device_error_notification(app, /*park_overlay=*/true);
    emit_recording_status(app, "idle");
    return StartDecision::refused;
  }

  config = state::current_app_config(*app.state);
  if (!speech_credentials_present(config, app.neighbours.local_model_present())) {
    log::error(kLogTarget, "[RecordingGateway] Cloud ASR credentials missing for {}, rejecting recording start",
               config::asr_provider_id(config));
    place_overlay_for_card(app);
    show_asr_error_notification(app, "asr-not-configured");
    emit_recording_status(app, "idle");
    return StartDecision::refused;
  }
  // A service whose client this build lacks would fail only after the user has spoken.
  if (!app.pipeline.recognises(*config.asr, has_login_token(*app.state))) {
    log::error(kLogTarget, "[RecordingGateway] Speech provider {} is not part of this build, rejecting recording start",
               config::asr_provider_id(config));
    place_overlay_for_card(app);
    show_asr_error_notification(app, "asr-error", "当前语音识别服务商不受支持: " + config::asr_provider_id(config));
    emit_recording_status(app, "idle");
    return StartDecision::refused;
  }

  // Claims the recording. Maintenance or another start may have got in since the checks above, so
  // both can still refuse the request here.
  if (const std::optional<StartRefusal> refusal = state.try_begin_recording()) {
    if (*refusal == StartRefusal::maintenance) {
      log::warn(kLogTarget, "[RecordingGateway] Recording start yielded to recording maintenance (source: {})",
                source_name);
      emit_recording_status(app, "idle");
    } else {
      // No idle status is sent in this case, as it would contradict the recording that is already
      // running.
      log::warn(kLogTarget, "[RecordingGateway] Recording start rejected - already recording (source: {})",
                source_name);
    }
    return StartDecision::refused;
  }
  log::info(kLogTarget, "[Timing] prechecks (device+creds+CAS) done: {}ms", total_ms());

  // Configuration, then trigger source: the lock order of the state.
  std::string trigger_source =
      app.state->config->with([&](const config::AppConfig&) { return state.last_trigger_source(); });
  if (is_assistant_trigger_source(trigger_source) && !app.neighbours.input_assistant_available(config)) {
    log::warn(kLogTarget, "[RecordingGateway] Assistant mode but no LLM configured, rejecting");
    place_overlay_for_card(app);
    show_llm_not_configured_notification(app);
    // The claim is already held at this point. Without the release, the state would go on
    // reporting a recording that has no session behind it, and later starts would be refused.
    state.release_recording();
    emit_recording_status(app, "idle");
    return StartDecision::refused;
  }

  // Captured ahead of the notification and overlay work below, so that work cannot influence which
  // focus is recorded.
  std::optional<input::FocusInfo> focus = app.neighbours.capture_focus();
  trigger_source = state.last_trigger_source();
  // Screenshots are on unless the setting is present and false: a missing ai section, a missing
  // input_assistant section or an unset value each give true.
  const bool use_screenshot = !(config.ai && config.ai->input_assistant && config.ai->input_assistant->use_screenshot &&
                                !*config.ai->input_assistant->use_screenshot);
  app.neighbours.start_screenshot_prefetch(trigger_source, use_screenshot, focus);

  auto session = std::make_shared<VoiceInputSession>();
  // Taken after the checks and not from t0, so the time they needed does not count towards the
  // session. The Start event uses the same instant.
  session->started_at = clock.now_monotonic();
  session->session_id = core::uuid_v4();
  session->mode = mode;
  session->start_source = source;
  // Moved only now because the screenshot prefetch above still needed the focus.
  session->focus = std::move(focus);
  session->events.push_back(SessionEvent{session->started_at, 0, SessionEventKind::Start, source});
  // Copied for the log line below, which then does not depend on the shared session object.
  const std::string session_id = session->session_id;
  state.begin_session(session);
  state.set_recording_mode(mode);
  log::info(kLogTarget, "[RecordingGateway] Recording started - session_id: {}, source: {}, mode: {}, asr: {}",
            session_id, source_name, recording_mode_name(mode), config::asr_provider_id(config));
  // Runs after begin_session, so the callback finds the session already in the state. It is
  // optional, and this function's own reference is given away here.
  if (session_ready) session_ready(std::move(session));

  config = state::current_app_config(*app.state);
  // One result decides on the connection warm-up and is also reported to the interface, so the two
  // agree.
  const bool ai_enabled = ai_correction_ready(app.neighbours, config);
  if (ai_enabled) app.neighbours.start_ai_connection_warmup(config);

  (void)core::emit_event_str(app.events, "recording-mode-changed", recording_mode_event_text(mode));
  const std::string_view function =
      app.state->config->with([&](const config::AppConfig& live) { return function_label(live.hotkeys, mode); });
  emit_active_function(app, function, ai_enabled);

  log::info(kLogTarget, "[Timing] session created, pre-overlay: {}ms", total_ms());
  // A start that already failed has put the interface back to idle.
  if (!state.recording()) return StartDecision::started;
  // From here on, failures are logged without changing the decision: the recording is claimed and
  // the session handed over, so trouble with a window does not stop it.
  if (auto hidden = app.ui.hide_notification(); !hidden) {
    log::debug(kLogTarget, "[Notification] Failed to hide before start: {}", hidden.error());
  }
  step = clock.now_monotonic();
  if (auto placed = app.ui.position_overlay_at_cursor_monitor(); !placed) {
    log::warn(kLogTarget, "[RecordingGateway] Failed to position overlay early: {}", placed.error());
  }
  log::info(kLogTarget, "[Timing] position_overlay: {}ms (total: {}ms)", elapsed_ms(step, clock.now_monotonic()),
            total_ms());
  if (app.ui.has_overlay()) {
    // While a key is held the mouse passes through the overlay; in toggle mode the overlay
    // receives mouse input.
    if (auto set = app.ui.set_overlay_mouse_passthrough(mode == RecordingMode::press_hold); !set) {
      log::error(kLogTarget, "[RecordingGateway] Failed to set mouse events: {}", set.error());
    }
    app.ui.raise_overlay_topmost();
  }
  // Sent once the overlay work is done, and skipped by the return above if the recording has
  // already ended.
  if (auto emitted = core::emit_event_str(app.events, "recording-status-changed", "recording"); !emitted) {
    log::error(kLogTarget, "[RecordingGateway] Failed to emit recording status: {}", emitted.error());
  }
  log::info(kLogTarget, "[Timing] request_start_recording total sync: {}ms", total_ms());
  return StartDecision::started;
}

// The callback is called during admit_recording_start itself, so the start task is launched before
// the window work. The lambda's reference to the app does not outlast this call, but the launched
// task keeps using the app.
bool request_start_recording(RecordingApp& app, RecordingMode mode, RecordingRequestSource source) {
  const StartDecision decision =
      admit_recording_start(app, mode, source, [&app](std::shared_ptr<VoiceInputSession> admitted) {
        launch_gateway_start_task(app, std::move(admitted));
      });
  // A toggle request that stopped a recording counts as success too, since it did what the user
  // asked.
  return decision != StartDecision::refused;
}

}  // namespace orvane::recording
