#pragma once
// What the dictation tasks reach outside their module: the application
// state, events, the windows (the recording session's view of them), text
// output and the correction hand-off. The
// application builds one DictationServices at start-up; tests build theirs
// from fakes. Every member outlives the tasks that use it.
#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/clock.h"
#include "core/events.h"
#include "core/result.h"
#include "history/records.h"
#include "input/focus_info.h"

namespace orvane::config {
struct AppConfig;
}  // namespace orvane::config
#include "audio/capture/audio_thread.h"
#include "dictation/dictation_state.h"
#include "recording/recording_state.h"

namespace orvane::state {
struct AppState;
}  // namespace orvane::state

namespace orvane::recording {
class RecordingUi;
}  // namespace orvane::recording

namespace orvane::audio {
class SystemMute;
}  // namespace orvane::audio

namespace orvane::dictation {

class TextOutput;
class SpeechRecognizers;
struct AssistantRunServices;  // dictation/assistant/assistant_run.h

// What a correction call gave back. `text` is the model's answer before
// output shaping; on failure it is the text that was sent.
struct CorrectionAnswer {
  bool succeeded = false;
  std::string text;
  std::string error;  // on failure of the organise route: the service's message
  std::optional<history::TokenUsage> token_usage;
  std::optional<std::uint64_t> duration_ms;  // the call itself
  std::string model;
  // The account provider's organise route: its duration is the call's own.
  bool organise_route = false;
};

// The language-model correction of dictated text. The dictation decides
// with `runs_for` whether a separate correction pass runs, then calls
// `correct` with the working text; a failed answer falls back to it.
// `caller` tags the prompt's debug line ("AI Correction", "RetryTranscription").
class DictationCorrector {
 public:
  virtual ~DictationCorrector() = default;
  virtual bool runs_for(const config::AppConfig& config, std::string_view trigger_source) = 0;
  virtual boost::asio::awaitable<CorrectionAnswer> correct(std::string working_text, config::AppConfig config,
                                                           std::optional<std::string> asr_session_id,
                                                           std::string_view caller) = 0;
};

// The correction switch: `ai.correction.enabled` when set, else the legacy
// `enable_ai_correction`, on when neither is set.
bool ai_correction_switched_on(const config::AppConfig& config);

// Until a correction provider is built in: correction is switched on as the
// settings say, and every call reports that it is unavailable, so the
// working text is pasted as on any failed correction.
class UnavailableCorrector final : public DictationCorrector {
 public:
  bool runs_for(const config::AppConfig& config, std::string_view trigger_source) override;
  boost::asio::awaitable<CorrectionAnswer> correct(std::string working_text, config::AppConfig config,
                                                   std::optional<std::string> asr_session_id,
                                                   std::string_view caller) override;
};

struct DictationServices {
  // Each null: that state is not reachable (tolerated everywhere).
  std::shared_ptr<state::AppState> state;                   // the configuration, login token and dictionary
  std::shared_ptr<recording::RecordingState> recording;     // the session a stopped recording came from
  std::shared_ptr<DictationState> dictation_state;
  std::shared_ptr<audio::AudioThreadSlot> audio_thread;     // the audio services' capture thread
  core::EventBus& events;                   // events to every window
  recording::RecordingUi& ui;  // the shell's windows, shared with the recording session
  TextOutput& output;
  DictationCorrector& corrector;
  SpeechRecognizers& recognizers;
  const core::Clock& clock = core::system_clock();
  // What a failed streaming recording restores; null: the output is never muted.
  std::shared_ptr<audio::SystemMute> system_mute;
  // Told of every correction that succeeded: the model and the call's milliseconds; empty: nobody.
  std::function<void(const std::string& model, std::uint64_t latency_ms)> correction_succeeded;
  // Replaces the processing watchdog with one of the given seconds (a voice-assistant run); empty: none.
  std::function<void(std::uint64_t seconds)> arm_processing_timeout;
  // What a voice-assistant run reaches; null: runs cannot start (their failure is reported).
  std::shared_ptr<AssistantRunServices> assistant;
  // Tells Total Recall that dictated text was pasted into `target` (trigger
  // "voice_input_paste"); it decides whether to capture. Empty: no capture.
  std::function<void(std::optional<input::FocusInfo> target, std::string_view trigger)> note_capture_trigger;
};

}  // namespace orvane::dictation
