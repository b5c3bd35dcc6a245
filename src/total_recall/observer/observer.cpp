#include "total_recall/observer/observer.h"

#include "core/memory_release.h"
#include "core/runtime/blocking.h"
#include "core/runtime/time.h"
#include "total_recall/observer/capture_targets.h"
#include "total_recall/observer/frame_helpers.h"

namespace orvane::total_recall {
namespace observer {

bool is_voice_paste(CaptureTrigger trigger) {
  return trigger == CaptureTrigger::voice_input_paste || trigger == CaptureTrigger::voice_assistant_paste;
}

bool is_target(const CaptureSettings& settings, const input::FocusInfo& focus) {
  return matches_capture_target_app(focus, settings.enabled_apps, settings.custom_apps);
}

std::int64_t unix_ms(const core::Clock& clock) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(clock.now_utc().time_since_epoch()).count();
}

// On the blocking pool: a count may flush the day's skip-statistics file.
boost::asio::awaitable<void> count_skip(const ObserverServices& services, ObserverRun& run, CaptureTrigger trigger,
                                        CaptureSkipReason reason) {
  auto count = [&] {
    record_capture_skip(run.skips, trigger, reason, {services.capture.clock, services.capture.config_dir});
  };
  co_await core::runtime::spawn_blocking(std::move(count));
}

boost::asio::awaitable<void> count_outcome(const ObserverServices& services, ObserverRun& run,
                                           const CaptureOutcome& outcome) {
  if (const auto* skipped = std::get_if<CaptureSkipped>(&outcome)) {
    co_await count_skip(services, run, skipped->trigger, skipped->reason);
  } else if (const auto* failed = std::get_if<CaptureFailed>(&outcome)) {
    co_await count_skip(services, run, failed->trigger, failed->reason);
  }
}

void forget_comparers(FrameComparerStore& comparers) {
  comparers.recency.clear();
  comparers.comparers.clear();
}

// The foreground is no target, or has no focus: still inside while the
// recording that started in a target application goes on.
void handle_non_target_foreground(const ObserverServices& services, ObserverRun& run,
                                  const CaptureSettings& settings, TickTime tick) {
  if (services.host.recording_busy()) {
    auto saved = services.host.saved_recording_focus();
    if (!saved) saved = services.host.last_hotkey_focus();
    if (saved && is_target(settings, *saved)) {
      services.capture.segments.clear_target_app_left();
      run.triggers.left_at.reset();
      return;
    }
  }
  services.capture.segments.mark_target_app_left(unix_ms(services.capture.clock));
  note_foreground_left(run.triggers, tick);
}

// A stored frame passes through several full-size buffers on the blocking
// threads, whose allocator arenas keep them after a burst of captures (a
// hundred MB and more); once capture is quiet, or off, they go back.
boost::asio::awaitable<void> release_frames_when_quiet(const ObserverServices& services, ObserverRun& run,
                                                       bool capture_off) {
  if (!run.frames_held) co_return;
  const auto last = run.triggers.last_capture_at;
  if (!capture_off && last && services.capture.clock.now_monotonic() - *last < kCaptureQuietBeforeRelease) co_return;
  run.frames_held = false;
  auto release = [] { core::release_free_memory(); };
  co_await core::runtime::spawn_blocking(std::move(release));
}

boost::asio::awaitable<void> handle_request(const ObserverServices& services, ObserverRun& run,
                                            const CaptureSettings& settings, CaptureRequest request, TickTime tick) {
  std::optional<input::FocusInfo> focus = std::move(request.focus);
  if (!focus && !is_voice_paste(request.trigger)) focus = current_focus(services.host);
  if (!focus) {
    co_await count_skip(services, run, request.trigger, CaptureSkipReason::focus_unavailable);
  } else if (!is_target(settings, *focus)) {
    co_await count_skip(services, run, request.trigger, CaptureSkipReason::non_target_app);
  } else {
    run.frames_held = true;
    const CaptureOutcome outcome = co_await capture_total_recall_frame(
        services.capture, run.tables, *focus, request.trigger, min_diff_for(request.trigger));
    co_await count_outcome(services, run, outcome);
  }
  run.triggers.last_capture_at = tick;
}

boost::asio::awaitable<void> foreground_step(const ObserverServices& services, ObserverRun& run,
                                             const CaptureSettings& settings, TickTime tick) {
  const std::optional<input::FocusInfo> focus = current_focus(services.host);
  if (!focus || !is_target(settings, *focus)) {
    handle_non_target_foreground(services, run, settings, tick);
    co_return;
  }
  services.capture.segments.clear_target_app_left();
  run.triggers.left_at.reset();
  const auto trigger = next_observer_trigger(run.triggers, tick, conversation_key(*focus));
  if (!trigger) co_return;
  run.frames_held = true;
  const CaptureOutcome outcome =
      co_await capture_total_recall_frame(services.capture, run.tables, *focus, *trigger, min_diff_for(*trigger));
  co_await count_outcome(services, run, outcome);
  run.triggers.last_capture_at = tick;
}

}  // namespace observer

std::optional<input::FocusInfo> current_focus(ObserverHost& host) {
  if (auto focus = host.foreground_focus()) return focus;
  return host.last_hotkey_focus();
}

boost::asio::awaitable<void> run_observer_tick(const ObserverServices& services, ObserverRun& run) {
  std::vector<CaptureRequest> requests = services.channels.requests.drain();
  const std::optional<CaptureSettings> settings = services.host.capture_settings();
  if (!settings) co_return;
  if (!settings->observation_enabled) {
    for (const CaptureRequest& request : requests) {
      co_await observer::count_skip(services, run, request.trigger, CaptureSkipReason::disabled);
    }
    (void)services.channels.recent_input.drain();
    observer::forget_comparers(run.tables.comparers);
    reset_trigger_state(run.triggers);
    co_await observer::release_frames_when_quiet(services, run, true);
    co_return;
  }
  const TickTime tick = services.capture.clock.now_monotonic();
  apply_recent_input(run.triggers, services.channels.recent_input.drain(), tick);
  for (CaptureRequest& request : requests) {
    co_await observer::handle_request(services, run, *settings, std::move(request), tick);
  }
  co_await observer::foreground_step(services, run, *settings, tick);
  co_await observer::release_frames_when_quiet(services, run, false);
}

boost::asio::awaitable<void> run_total_recall_observer(ObserverServices services) {
  ObserverRun run;
  for (;;) {
    co_await core::runtime::sleep(kObserverTick);
    co_await run_observer_tick(services, run);
  }
}

}  // namespace orvane::total_recall
