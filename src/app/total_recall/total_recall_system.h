#pragma once
// Total Recall's process-wide parts, one managed slot: the recent-input
// buffer and capture request queue between the hooks, the trigger sources
// and the observer, automatic learning's segment state with its worker and
// timer, what learning runs reach (with the segments being learned), and the
// started flags. Any thread.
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
#include "total_recall_learning_run/learning_run.h"
#include "total_recall/observer/observer.h"
#include "total_recall/observer/trigger_sources.h"

namespace orvane::app {

class TotalRecallSystem {
 public:
  // `runtime` and `events` outlive this object. `switched_on` reads the
  // Total Recall switch of the live configuration.
  TotalRecallSystem(core::runtime::Runtime& runtime, core::EventBus& events,
                    std::shared_ptr<total_recall::ObserverHost> host,
                    std::shared_ptr<total_recall::learning_run::LearningRunServices> learning,
                    std::function<bool()> switched_on);

  // From the hook threads: never waits.
  void push_recent_input_key(std::uint8_t code) { channels_->recent_input.push(code); }
  void spawn_send_detection() { total_recall::spawn_send_detection(sources_); }
  // After a paste, with the focus saved when the recording started.
  void note_capture_trigger_source(std::optional<input::FocusInfo> focus, std::string_view source) {
    total_recall::note_capture_trigger_source(sources_, std::move(focus), source);
  }
  // The store was cleared.
  void reset_learning_segments() { segments_->reset(); }

  // Closes the episodes the last process left open and, with Total Recall
  // on, queues them for learning, as that process never got to. Call at
  // start-up, before the observer; blocking.
  void queue_episodes_left_open();
  // Starts the observer task once per process; a second call does nothing.
  void start_observer(std::shared_ptr<screenshot::CaptureFacility> facility);
  // Starts automatic learning's 10 s timer once per process.
  void start_learning_timer();

  // The learning commands run through the same services and in-flight set.
  std::shared_ptr<total_recall::learning_run::LearningRunServices> learning() const { return learning_; }

 private:
  core::runtime::Runtime& runtime_;
  core::EventBus& events_;
  std::shared_ptr<total_recall::ObserverHost> host_;
  std::shared_ptr<total_recall::ObserverChannels> channels_ = std::make_shared<total_recall::ObserverChannels>();
  std::shared_ptr<total_recall::learning_run::LearningRunServices> learning_;
  std::function<bool()> switched_on_;
  // A closed segment starts the learning worker when none runs.
  std::shared_ptr<total_recall::LearningSegmentState> segments_;
  total_recall::TriggerSources sources_;
  std::atomic<bool> observer_started_ = false;
  std::atomic<bool> learning_timer_started_ = false;
};

// The dictation's and the assistant's paste hook: the system of `app`'s slot
// when it is there (the dictation starts before it).
std::function<void(std::optional<input::FocusInfo>, std::string_view)> total_recall_paste_hook(AppHandle& app);

}  // namespace orvane::app
