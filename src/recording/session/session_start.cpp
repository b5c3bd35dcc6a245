#include "recording/session/session_start.h"

#include <fmt/format.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "asr/speech_providers.h"
#include "audio/devices/resolution.h"
#include "core/runtime/blocking.h"
#include "core/runtime/time.h"
#include "core/text.h"
#include "log/log.h"
#include "recording/gateway/start_gateway.h"
#include "recording/log_target.h"
#include "recording/session/record_finalization.h"
#include "recording/session/session_helpers.h"
#include "recording/session/undo_window.h"

namespace orvane::recording {

namespace {

using audio::AudioThread;
using ThreadSlot = std::optional<std::shared_ptr<AudioThread>>;

// None, or Some("name"): how the logs show a device selection.
std::string debug_selection(const std::optional<std::string>& selection) {
  return selection ? fmt::format("Some({})", core::debug_quoted(*selection)) : "None";
}

Result<void> start_capture(AudioThread& thread, bool use_streaming) {
  return use_streaming ? thread.start_streaming() : thread.start_recording();
}

// Steps run under the `audio_thread` lock: a live thread on the configured
// device, capture started (one retry on a fresh thread when it hangs).
// Blocks for up to two 5 s replies; runs on the blocking pool.
Result<void> bind_and_start_capture(RecordingApp& app, ThreadSlot& slot, const std::optional<std::string>& selection,
                                    bool use_streaming, MonotonicInstant session_start) {
  const core::Clock& clock = app.clock();
  if (slot && *slot) {
    AudioThread& thread = **slot;
    if (thread.is_finished()) {
      log::warn(kLogTarget, "[Recording] AudioThread dead, clearing for recreation");
      slot.reset();
    } else if (!audio::same_device_selection(selection, thread.device_selection()) || thread.needs_rebind()) {
      log::debug(kLogTarget, "[Recording] Switching AudioThread device: {} -> {}",
                 debug_selection(thread.device_selection()), debug_selection(selection));
      if (auto sent = thread.switch_device(selection); !sent) return fail(sent.error());
    }
  }
  auto spawn = [&]() -> Result<void> {
    auto spawned = audio::spawn_audio_thread(app.capture, selection);
    if (!spawned) return fail(spawned.error());
    slot = std::shared_ptr<AudioThread>(std::move(*spawned));
    return {};
  };
  if (!slot || !*slot) {
    log::debug(kLogTarget, "[Recording] Creating new AudioThread with device: {}", debug_selection(selection));
    if (auto spawned = spawn(); !spawned) return spawned;
  }

  const MonotonicInstant step = clock.now_monotonic();
  Result<void> started = start_capture(**slot, use_streaming);
  log::info(kLogTarget, "[Timing] at.start_streaming/recording: {}ms (total: {}ms)",
            elapsed_ms(step, clock.now_monotonic()), elapsed_ms(session_start, clock.now_monotonic()));
  if (started) {
    log::debug(kLogTarget, "[Recording] Started in {} mode", use_streaming ? "streaming" : "batch");
    return {};
  }
  if (started.error().find("unresponsive") == std::string::npos) return started;
  log::warn(kLogTarget, "[Recording] AudioThread unresponsive, recreating");
  slot.reset();
  if (auto spawned = spawn(); !spawned) return spawned;
  started = start_capture(**slot, use_streaming);
  if (!started) return started;
  log::debug(kLogTarget, "[Recording] Recreated AudioThread and started recording");
  return {};
}

// Closes what the previous dictation left: its task and pending records, the
// undo window and its snapshot, the capture buffers.
boost::asio::awaitable<void> close_leftovers(RecordingApp& app) {
  RecordingState& state = *app.recording_state;
  if (auto previous = state.take_asr_task()) {
    std::string interrupted(kAssistantInterruptedText);
    co_await interrupt_pending_voice_assistant_record(app, std::move(interrupted));
    AsrFacts no_facts;
    co_await finalize_pending_protected_record(app, std::move(no_facts));
    previous->abort();
    log::info(kLogTarget, "Aborted previous ASR task before starting new recording");
    state.finish_processing();
    state.set_streaming_asr(false);
  }
  state.abort_undo_window_expiry();
  if (auto snapshot = state.take_undo_snapshot()) co_await create_cancelled_undo_record(app, std::move(*snapshot));
  state.reset_capture_buffers();
}

// What the streaming service is opened with: the dictionary's terms and, for
// the account's service, the correction context, both read from the memory
// files on disk. Blocking.
StreamingAsrConfig read_streaming_asr_config(RecordingApp& app, const config::AppConfig& config) {
  RecordingState& state = *app.recording_state;
  std::vector<std::string> terms = app.neighbours.dictionary_hotwords();
  log::debug(kLogTarget, "[CloudASR] Loaded {} dictionary terms from dictionary.md", terms.size());
  std::string trigger_source =
      app.state->config->with([&](const config::AppConfig&) { return state.last_trigger_source(); });
  return build_streaming_asr_config(app.neighbours, config, std::move(terms), current_auth_token_opt(*app.state),
                                    std::move(trigger_source));
}

Result<void> hand_over_to_streaming(RecordingApp& app, StreamingAsrConfig streaming) {
  RecordingState& state = *app.recording_state;
  auto chunks = app.audio_thread->with([](ThreadSlot& slot) -> std::optional<audio::AudioReceiver> {
    if (!slot || !*slot) return std::nullopt;
    return (*slot)->audio_receiver();
  });
  if (!chunks) return fail("No active recording session");

  auto [stop_sender, stop_receiver] = core::runtime::oneshot<StreamStopSignal>();
  state.put_stream_stop_signal(std::move(stop_sender));
  StreamingAsrInput input{std::move(streaming), std::move(*chunks), std::move(stop_receiver)};
  state.put_asr_task(app.runtime.spawn(app.pipeline.run_streaming_asr_task(std::move(input))));
  log::debug(kLogTarget, "[Recording] Cloud ASR streaming task started");
  return {};
}

}  // namespace

StreamingAsrConfig build_streaming_asr_config(RecordingNeighbours& neighbours, const config::AppConfig& config,
                                              std::vector<std::string> dictionary_terms,
                                              std::optional<std::string> auth_token, std::string trigger_source) {
  return asr::stream_opening(
      *config.asr, config.language, dictionary_terms, std::move(auth_token),
      [&] { return neighbours.build_correction_context(config, trigger_source); }, trigger_source);
}

boost::asio::awaitable<Result<void>> start_recording_session(RecordingApp& app, bool test_mode,
                                                             std::shared_ptr<VoiceInputSession> admitted) {
  RecordingState& state = *app.recording_state;
  const core::Clock& clock = app.clock();
  log::debug(kLogTarget, "Starting recording (test mode: {})", test_mode);
  const MonotonicInstant session_start = clock.now_monotonic();
  // A stop accepted before this task ran has taken the admitted session (and
  // its processing owns what is left), a newer start has replaced it: either
  // way this start must not capture. The gateway hands the session over, as
  // reading it here would find none after such a stop.
  auto superseded = [&state, admitted] { return !state.recording() || state.session() != admitted; };
  if (superseded()) {
    log::info(kLogTarget, "[Recording] Start superseded by a stop before capture began");
    co_return Result<void>{};
  }
  state.clear_recording_focus();
  co_await close_leftovers(app);

  const config::AppConfig config = state::current_app_config(*app.state);
  const bool use_streaming = asr::streams_live(*config.asr, has_login_token(*app.state));

  RecordingApp* app_ptr = &app;
  // Read before the capture starts, off the worker.
  std::optional<StreamingAsrConfig> streaming;
  if (use_streaming && !test_mode) {
    auto read = [app_ptr, config] { return read_streaming_asr_config(*app_ptr, config); };
    streaming = co_await core::runtime::spawn_blocking(std::move(read));
  }
  const std::optional<std::string> selection = config.audio_device;
  // Checked under the capture slot's lock, which the stop's capture stop
  // also takes: a stop after the check finds the capture running and ends it.
  auto bind_and_start = [app_ptr, selection, use_streaming, session_start, superseded]() -> Result<bool> {
    const core::Clock& clock = app_ptr->clock();
    const MonotonicInstant step = clock.now_monotonic();
    return app_ptr->audio_thread->with([&](ThreadSlot& slot) -> Result<bool> {
      log::info(kLogTarget, "[Timing] audio_thread.lock(): {}ms (total: {}ms)", elapsed_ms(step, clock.now_monotonic()),
                elapsed_ms(session_start, clock.now_monotonic()));
      if (superseded()) return false;
      if (auto started = bind_and_start_capture(*app_ptr, slot, selection, use_streaming, session_start); !started)
        return fail(started.error());
      return true;
    });
  };
  Result<bool> started = co_await core::runtime::spawn_blocking(std::move(bind_and_start));
  if (!started) co_return fail(started.error());
  if (!*started) {
    log::info(kLogTarget, "[Recording] Start superseded by a stop before capture began");
    co_return Result<void>{};
  }
  state.set_streaming_asr(use_streaming);

  if (config.mute_while_recording.value_or(false) && app.system_mute) {
    const MonotonicInstant step = clock.now_monotonic();
    app.system_mute->apply_system_mute();
    log::info(kLogTarget, "[Timing] system_mute::apply_mute: {}ms (total: {}ms)", elapsed_ms(step, clock.now_monotonic()),
              elapsed_ms(session_start, clock.now_monotonic()));
  }

  if (streaming) {
    if (auto handed = hand_over_to_streaming(app, std::move(*streaming)); !handed) co_return handed;
  }

  state.arm_recording_limit(clock.now_monotonic(), app.runtime.spawn(recording_limit_task(app)));
  co_return Result<void>{};
}

boost::asio::awaitable<void> recording_limit_task(RecordingApp& app) {
  co_await core::runtime::sleep(std::chrono::seconds(300));
  if (!app.recording_state->recording()) co_return;
  log::info(kLogTarget, "[Timeout] 5 minutes reached, auto-stopping recording");
  (void)core::emit_event_unit(app.events, "recording-limit-reached");
  if (request_stop_recording(app, RecordingRequestSource::Timeout)) {
    log::info(kLogTarget, "[Timeout] Stop request accepted");
  } else {
    log::warn(kLogTarget, "[Timeout] Stop request rejected (not recording)");
  }
}

}  // namespace orvane::recording
