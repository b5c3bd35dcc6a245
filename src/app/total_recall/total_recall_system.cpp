#include "app/total_recall/total_recall_system.h"

#include "app/log_target.h"
#include "core/config_dir.h"
#include "log/log.h"
#include "total_recall_learning_run/auto_learning.h"

namespace orvane::app {

TotalRecallSystem::TotalRecallSystem(core::runtime::Runtime& runtime, core::EventBus& events,
                                     std::shared_ptr<total_recall::ObserverHost> host,
                                     std::shared_ptr<total_recall::learning_run::LearningRunServices> learning,
                                     std::function<bool()> switched_on)
    : runtime_(runtime),
      events_(events),
      host_(std::move(host)),
      learning_(std::move(learning)),
      switched_on_(std::move(switched_on)),
      segments_(std::make_shared<total_recall::LearningSegmentState>([this] {
        // The worker keeps what it learns with alive; it ends when the queue is empty.
        (void)runtime_.spawn([learning = learning_, segments = segments_, switched_on = switched_on_] {
          return total_recall::learning_run::auto_learning_worker(*learning, *segments, switched_on);
        });
      })),
      sources_{runtime, std::shared_ptr<total_recall::CaptureRequestQueue>(channels_, &channels_->requests), host_,
               core::app_config_dir, runtime.clock()} {}

void TotalRecallSystem::queue_episodes_left_open() {
  auto dir = core::app_config_dir();
  if (!dir) return;
  // Closed whatever the switch says: an episode left open would take the
  // first capture after Total Recall is switched on, under a segment of the
  // capture's own id that no stored episode has.
  auto segments = total_recall::learning_run::close_episodes_left_open(*dir);
  if (!segments) {
    log::warn(kLogTarget, "[TotalRecall][AutoLearning] episodes left open were not closed: {}", segments.error());
    return;
  }
  const bool learning = switched_on_();
  for (auto& segment : *segments) {
    if (!learning) {
      log::info(kLogTarget, "[TotalRecall][AutoLearning] segment {} left open at the last exit, closed (Total Recall is off)",
                segment.id);
      continue;
    }
    log::info(kLogTarget, "[TotalRecall][AutoLearning] segment {} left open at the last exit, queued", segment.id);
    segments_->enqueue(std::move(segment), total_recall::learning_run::kRestartCloseReason);
  }
}

void TotalRecallSystem::start_observer(std::shared_ptr<screenshot::CaptureFacility> facility) {
  if (!facility || observer_started_.exchange(true)) return;
  // The task keeps what its references point at.
  (void)runtime_.spawn([host = host_, channels = channels_, segments = segments_, facility = std::move(facility),
                        &events = events_, &clock = runtime_.clock()] {
    return total_recall::run_total_recall_observer(
        {*host, *channels, {core::app_config_dir, *facility, events, clock, *segments}});
  });
}

void TotalRecallSystem::start_learning_timer() {
  if (learning_timer_started_.exchange(true)) return;
  (void)runtime_.spawn([segments = segments_, &clock = runtime_.clock()] {
    return total_recall::learning_run::run_total_recall_auto_learning(*segments, clock);
  });
}

std::function<void(std::optional<input::FocusInfo>, std::string_view)> total_recall_paste_hook(AppHandle& app) {
  return [&states = app.states](std::optional<input::FocusInfo> target, std::string_view source) {
    if (auto system = states.total_recall.get()) system->note_capture_trigger_source(std::move(target), source);
  };
}

}  // namespace orvane::app
