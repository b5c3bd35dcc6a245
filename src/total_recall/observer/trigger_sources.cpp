#include "total_recall/observer/trigger_sources.h"

#include "core/runtime/blocking.h"
#include "core/runtime/time.h"
#include "log/log.h"
#include "total_recall/log_target.h"
#include "total_recall/observer/capture_skip_stats.h"
#include "total_recall/skip_stats_file.h"

namespace orvane::total_recall {
namespace trigger_sources {

boost::asio::awaitable<void> enqueue_later(TriggerSources sources, CaptureTrigger trigger,
                                           std::optional<input::FocusInfo> focus) {
  co_await core::runtime::sleep(kTriggerRequestDelay);
  // A busy queue writes the skip-statistics file.
  auto enqueue = [&] { enqueue_capture_request(sources, trigger, std::move(focus)); };
  co_await core::runtime::spawn_blocking(std::move(enqueue));
}

void note_queue_busy(const TriggerSources& sources, CaptureTrigger trigger) {
  log::warn(kLogTarget, "[TotalRecall] skipped capture request enqueue: {}",
            capture_skip_reason_text(CaptureSkipReason::queue_busy));
  auto config_dir = sources.config_dir();
  if (!config_dir) return;
  const std::int64_t now_ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(sources.clock.now_utc().time_since_epoch()).count();
  const TotalRecallSkipStatEntry entry{trigger, std::string(capture_skip_reason_text(CaptureSkipReason::queue_busy)),
                                       1};
  (void)write_skip_stats(*config_dir, now_ms, std::span(&entry, 1));
}

}  // namespace trigger_sources

void enqueue_capture_request(const TriggerSources& sources, CaptureTrigger trigger,
                             std::optional<input::FocusInfo> focus) {
  switch (sources.queue->push({std::move(focus), trigger})) {
    case EnqueueResult::queued:
      return;
    case EnqueueResult::legacy_refused:
      log::warn(kLogTarget, "[TotalRecall] ignored legacy fallback capture trigger: {}", capture_trigger_name(trigger));
      return;
    case EnqueueResult::busy:
      trigger_sources::note_queue_busy(sources, trigger);
      return;
  }
}

void note_capture_trigger_source(const TriggerSources& sources, std::optional<input::FocusInfo> focus,
                                 std::string_view source) {
  std::optional<CaptureTrigger> trigger;
  if (source == "voice_input_paste") trigger = CaptureTrigger::voice_input_paste;
  if (source == "voice_assistant_paste") trigger = CaptureTrigger::voice_assistant_paste;
  if (!trigger) return;
  (void)sources.runtime.spawn(trigger_sources::enqueue_later(sources, *trigger, std::move(focus)));
}

void spawn_send_detection(const TriggerSources& sources) {
  (void)sources.runtime.spawn([sources]() -> boost::asio::awaitable<void> {
    auto focus = current_focus(*sources.host);
    if (!focus) {
      log::warn(kLogTarget, "[TotalRecall] skipped Enter send detection: no focus info");
      co_return;
    }
    co_await trigger_sources::enqueue_later(sources, CaptureTrigger::enter_send, std::move(focus));
  });
}

}  // namespace orvane::total_recall
