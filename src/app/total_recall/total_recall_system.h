#pragma once
// Total Recall's process-wide parts, one managed slot: the recent-input
// buffer and capture request queue between the hooks, the trigger sources
// and the observer, automatic learning's segment state, and the observer's
// started flag. Any thread.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "app/app_handle.h"
#include "core/events.h"
#include "core/runtime/runtime.h"
#include "input/focus_info.h"
#include "screenshot/capture_facility.h"
#include "total_recall/auto_learning/segment_state.h"
#include "total_recall/observer/observer.h"
#include "total_recall/observer/trigger_sources.h"

namespace orvane::app {

class TotalRecallSystem {
 public:
  // `runtime` and `events` outlive this object.
  TotalRecallSystem(core::runtime::Runtime& runtime, core::EventBus& events,
                    std::shared_ptr<total_recall::ObserverHost> host);

  // From the hook threads: never waits.
  void push_recent_input_key(std::uint8_t code) { channels_->recent_input.push(code); }
  void spawn_send_detection() { total_recall::spawn_send_detection(sources_); }
  // After a paste, with the focus saved when the recording started.
  void note_capture_trigger_source(std::optional<input::FocusInfo> focus, std::string_view source) {
    total_recall::note_capture_trigger_source(sources_, std::move(focus), source);
  }
  // The store was cleared.
  void reset_learning_segments() { segments_->reset(); }

  // Starts the observer task once per process; a second call does nothing.
  void start_observer(std::shared_ptr<screenshot::CaptureFacility> facility);

 private:
  core::runtime::Runtime& runtime_;
  core::EventBus& events_;
  std::shared_ptr<total_recall::ObserverHost> host_;
  std::shared_ptr<total_recall::ObserverChannels> channels_ = std::make_shared<total_recall::ObserverChannels>();
  // The learning worker is not part of this build: closed segments wait in its queue.
  std::shared_ptr<total_recall::LearningSegmentState> segments_ =
      std::make_shared<total_recall::LearningSegmentState>();
  total_recall::TriggerSources sources_;
  std::atomic<bool> observer_started_ = false;
};

// The dictation's and the assistant's paste hook: the system of `app`'s slot
// when it is there (the dictation starts before it).
std::function<void(std::optional<input::FocusInfo>, std::string_view)> total_recall_paste_hook(AppHandle& app);

}  // namespace orvane::app
