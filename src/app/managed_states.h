#pragma once
// The application's managed values: AppState, the recording's and the
// dictation's shared state, the two small start-up states and each
// subsystem, one named slot apiece. Setup fills the slots once, in
// the order they are declared here; the application's shutdown empties them
// in reverse (application.h). A command reaching a slot that setup has not
// filled yet answers the "state not managed" error. Any thread.
#include <memory>
#include <mutex>

namespace orvane::state {
struct AppState;
}
namespace orvane::recording {
class RecordingState;
}
namespace orvane::dictation {
struct DictationState;
}
namespace orvane::skills {
class SkillsCache;
}
namespace orvane::asr::local {
struct LocalModelState;
}
namespace orvane::chat {
struct ChatServices;
}
namespace orvane::screenshot {
class CaptureFacility;
}
namespace orvane::agent {
class ScreenshotSlot;
}
namespace orvane::app::startup {
struct StartupConfigReady;
struct PendingUpdate;
}  // namespace orvane::app::startup

namespace orvane::app {

struct MemoryServices;
class AudioSystem;
class DictationRuntime;
struct RecordingSystem;
class InputSystem;
class TotalRecallSystem;

// One managed value: set once, read from any thread, emptied at shutdown.
template <class T>
class Managed {
 public:
  // false when a value is set already (it stays).
  bool manage(std::shared_ptr<T> value) {
    std::lock_guard lock(mutex_);
    if (value_) return false;
    value_ = std::move(value);
    return true;
  }
  // Nothing before setup set it or after shutdown emptied it.
  std::shared_ptr<T> get() const {
    std::lock_guard lock(mutex_);
    return value_;
  }
  // The value leaves the slot; it ends when its last holder lets go.
  std::shared_ptr<T> take() {
    std::lock_guard lock(mutex_);
    return std::move(value_);
  }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<T> value_;
};

struct ManagedStates {
  Managed<state::AppState> state;
  // Built with AppState, before the subsystems that share them.
  Managed<recording::RecordingState> recording_state;
  Managed<dictation::DictationState> dictation_state;
  Managed<skills::SkillsCache> skills;  // for the dictation paths
  // The local recogniser's models, download and caches; empty in a build without it.
  Managed<asr::local::LocalModelState> local_models;
  Managed<startup::StartupConfigReady> startup_config_ready;
  Managed<startup::PendingUpdate> pending_update;
  Managed<MemoryServices> memory;
  Managed<AudioSystem> audio;
  Managed<DictationRuntime> dictation;
  Managed<RecordingSystem> recording;
  // Total Recall's buffers, segment state and observer; before the input that feeds it.
  Managed<TotalRecallSystem> total_recall;
  Managed<InputSystem> input;
  Managed<chat::ChatServices> chat;
  // The desktop's screen capture (one that always fails on a desktop without X).
  Managed<screenshot::CaptureFacility> capture;
  // The voice assistant's recording-start screenshot, until its run takes it.
  Managed<agent::ScreenshotSlot> screenshot_prefetch;

  // Empties the slots, the last declared first.
  void clear() {
    (void)screenshot_prefetch.take();
    (void)capture.take();
    (void)chat.take();
    (void)input.take();
    (void)total_recall.take();
    (void)recording.take();
    (void)dictation.take();
    (void)audio.take();
    (void)memory.take();
    (void)pending_update.take();
    (void)startup_config_ready.take();
    (void)local_models.take();
    (void)skills.take();
    (void)dictation_state.take();
    (void)recording_state.take();
    (void)state.take();
  }
};

}  // namespace orvane::app
