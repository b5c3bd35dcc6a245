#pragma once
// The application's managed values: AppState, the recording's and the
// dictation's shared state, the two small start-up states and each
// subsystem, one named slot apiece. Setup fills the slots once, in
// the order they are declared here; the application's shutdown ends them in
// reverse (clear(), application.h). A command reaching a slot that setup has
// not filled yet answers the "state not managed" error. Any thread.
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
class ApprovalSlot;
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
  Managed() = default;
  // A slot moved from is empty: its value goes with the new slot.
  Managed(Managed&& from) noexcept : value_(from.take()) {}
  Managed& operator=(Managed&&) = delete;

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
  // The voice runs' cards' one pending approval, apart from the chat's
  // (app/dictation/outbound_card.h): neither waits on the other.
  Managed<chat::ApprovalSlot> voice_approvals;
  // The desktop's screen capture (one that always fails on a desktop without X).
  Managed<screenshot::CaptureFacility> capture;
  // The voice assistant's recording-start screenshot, until its run takes it.
  Managed<agent::ScreenshotSlot> screenshot_prefetch;

  // Empties the slots: their values move to a holder that ends here, which
  // destroys them the last declared first. A value another holder still
  // shares ends when that holder lets go.
  void clear() { ManagedStates ending(std::move(*this)); }
};

}  // namespace orvane::app
