/*
 * Counts recording status events and, for each "idle", spawns a coroutine that waits out the fade
 * and then moves the overlay off-screen on the main thread. The listener and its coroutines share
 * one counter, kept alive by shared ownership.
 */
#include "app/windows/idle_overlay_parking.h"

#include <atomic>
#include <chrono>
#include <memory>

#include "app/windows/overlay_window.h"
#include "core/runtime/main_thread.h"
#include "core/runtime/time.h"
#include "platform/window_table.h"
#include "recording/recording_commands.h"

namespace orvane::app::windows {

namespace idle_overlay_parking {

// The capsule's fade-out (overlay.css, 250 ms) and time to draw its end.
constexpr auto kFadeOut = std::chrono::milliseconds(400);

// `statuses` counts the status events; `seen` is the count when this "idle" came.
boost::asio::awaitable<void> park_after_fade(AppHandle& app, std::shared_ptr<std::atomic<uint64_t>> statuses,
                                             uint64_t seen) {
  co_await core::runtime::sleep(kFadeOut);
  // If "idle" was event 5 and the count is now 6, this wait is stale; a repeated "idle" also ends
  // it, and the newer one's own wait takes over.
  if (statuses->load() != seen) co_return;
  if (auto state = app.states.recording_state.get(); state && recording::recording_status(*state) != "idle") co_return;
  auto park = [&app]() -> Result<void> {
    if (auto overlay = app.windows.window(platform::kOverlayWindow)) move_overlay_offscreen(*overlay);
    return {};
  };
  (void)co_await core::runtime::on_main_thread(app.windows.main_thread(), park);
}

}  // namespace idle_overlay_parking

void park_overlay_when_idle(AppHandle& app) {
  auto statuses = std::make_shared<std::atomic<uint64_t>>(0);
  app.events.listen("recording-status-changed", [&app, statuses](std::string_view payload) {
    // Counted before the payload is checked, so that any status, not just "idle", cancels a
    // pending parking.
    const uint64_t seen = ++*statuses;
    if (payload == "\"idle\"") app.runtime.spawn(idle_overlay_parking::park_after_fade(app, statuses, seen));
  });
}

}  // namespace orvane::app::windows
