#pragma once
// The running application as the recording session sees it: the shared
// state, events, the runtime, audio capture, and three narrow interfaces to
// what other parts of the application provide (windows, neighbouring
// subsystems, and the recognition pipeline that takes a stopped recording).
// Built once at start-up; it outlives every task the runtime runs for it.
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "asr/cloud/member/member_messages.h"
#include "asr/speech_requests.h"
#include "audio/capture/audio_thread.h"
#include "audio/system_mute.h"
#include "config/app_config.h"
#include "core/events.h"
#include "core/result.h"
#include "core/runtime/oneshot.h"
#include "core/runtime/runtime.h"
#include "input/focus_info.h"
#include "recording/recording_state.h"
#include "state/app_state.h"

namespace orvane::recording {

// The windows a recording and its dictation touch. Any thread; the
// implementation queues window work on the main thread where it must.
class RecordingUi {
 public:
  virtual ~RecordingUi() = default;
  // Places the overlay on the monitor under the cursor (neither shows nor raises it).
  virtual Result<void> position_overlay_at_cursor_monitor() = 0;
  virtual bool has_overlay() = 0;
  // Parks the overlay off-screen when it exists; its own failure is logged.
  virtual void move_overlay_offscreen() = 0;
  // true: clicks go through the overlay. Fails when there is no overlay.
  virtual Result<void> set_overlay_mouse_passthrough(bool passthrough) = 0;
  // Keeps the overlay above other windows without moving or activating it.
  virtual void raise_overlay_topmost() = 0;
  virtual Result<void> hide_notification() = 0;
  // Shows the notification card of `kind` ("device-error", "asr-error" ...) with its detail, if any.
  virtual boost::asio::awaitable<Result<void>> present_notification(std::string kind,
                                                                    std::optional<std::string> message) = 0;
  virtual bool has_main_window() = 0;
  virtual Result<void> hide_agent_log() = 0;
};

// The correction context that goes with the account's speech service.
using CorrectionContext = asr::cloud::MemberCorrectionSettings;

// What other subsystems answer for a recording. The composition root answers
// every one: a default here would leave a subsystem silently saying "no".
class RecordingNeighbours {
 public:
  virtual ~RecordingNeighbours() = default;

  // Input triggers: the focused window, and the trigger state reset after a
  // stop or cancel that did not come from a hook (keyboard, then mouse).
  virtual std::optional<input::FocusInfo> capture_focus() = 0;
  virtual void reset_trigger_state() = 0;

  // Local recognition: the three files of "sensevoice-small" are present.
  virtual bool local_model_present() = 0;

  // AI correction: the enabled correction provider's id, whether an input
  // assistant provider is enabled, and the connection warm-up (which itself
  // checks that provider and endpoint resolve and skips the account provider).
  virtual std::optional<std::string> enabled_correction_provider(const config::AppConfig& config) = 0;
  virtual bool input_assistant_available(const config::AppConfig& config) = 0;
  virtual void start_ai_connection_warmup(const config::AppConfig& config) = 0;
  // The context for the account's speech service; none unless it applies.
  virtual std::optional<CorrectionContext> build_correction_context(const config::AppConfig& config,
                                                                    std::string_view trigger_source) = 0;
  // The terms of the user's dictionary document; empty on any error.
  virtual std::vector<std::string> dictionary_hotwords() = 0;

  // Voice assistant: the screenshot prefetch of an assistant start, the
  // agent cancel, and the report that the assistant's run was cancelled.
  virtual void start_screenshot_prefetch(std::string trigger_source, bool use_screenshot,
                                         std::optional<input::FocusInfo> focus) = 0;
  virtual void abort_screenshot_prefetch() = 0;
  virtual void request_agent_cancel(std::string_view reason) = 0;
  virtual void emit_agent_cancelled_event() = 0;
  // The voice assistant's run waits for the user's answer on its card.
  virtual bool assistant_card_waiting() = 0;
};

// The record handed to the streaming recognition task: the selected
// service's opening, as its speech table entry shapes it.
using StreamingAsrConfig = asr::StreamOpening;

// A recording for the batch pipeline: a stopped one, or an undone cancel.
struct BatchAsrInput {
  config::AppConfig config;  // the session's copy, or the undo snapshot's
  std::vector<std::int16_t> samples;  // mono, 48 kHz
  std::vector<config::DictionaryEntry> dictionary;
  std::string trigger_source;
  std::shared_ptr<VoiceInputLatency> latency;  // none for an undone cancel
};

struct StreamingAsrInput {
  StreamingAsrConfig config;
  audio::AudioReceiver chunks;  // 4800-sample chunks of this recording
  core::runtime::OneshotReceiver<StreamStopSignal> stop;
};

// The recognition side of a dictation.
class ProcessingPipeline {
 public:
  virtual ~ProcessingPipeline() = default;
  // Recognises, corrects, delivers and commits a batch recording; on success
  // it has ended the processing phase itself. An error text otherwise.
  virtual boost::asio::awaitable<Result<void>> run_asr_pipeline(BatchAsrInput input) = 0;
  // Runs a streaming recognition from the first chunk to the delivered text.
  virtual boost::asio::awaitable<void> run_streaming_asr_task(StreamingAsrInput input) = 0;
  // Whether a recording with this speech section can be recognised at all;
  // asked before it starts, so the user is not left speaking for nothing.
  virtual bool recognises(const config::AsrConfig& asr, bool signed_in) = 0;
};

struct RecordingApp {
  std::shared_ptr<state::AppState> state;  // the configuration, the login token and the dictionary
  std::shared_ptr<RecordingState> recording_state;
  core::EventBus& events;
  core::runtime::Runtime& runtime;
  audio::CaptureContext capture;                   // for new capture threads
  std::shared_ptr<audio::AudioThreadSlot> audio_thread;  // the audio services' capture thread
  std::shared_ptr<audio::SystemMute> system_mute;  // null: the output is never muted
  RecordingUi& ui;
  RecordingNeighbours& neighbours;
  ProcessingPipeline& pipeline;

  const core::Clock& clock() const { return runtime.clock(); }
  core::EventBus* main_window_events() { return ui.has_main_window() ? &events : nullptr; }
};

// Status events, to every window; a failed emission is dropped.
void emit_recording_status(RecordingApp& app, std::string_view status);
// The session is idle: the status says so and the overlay is parked.
void show_idle(RecordingApp& app);

}  // namespace orvane::recording
