#pragma once
// The observer on a virtual clock: a scripted host (settings, the windows in
// front, the recording's state), an in-memory desktop whose WeChat windows
// show pictures the test sets, and the store in a folder of its own. Ticks
// and captures run to their end before the test goes on.
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "core/events.h"
#include "core/runtime/runtime.h"
#include "json/read_write.h"
#include "screenshot/fake_capture_facility.h"
#include "support/temp_dir.h"
#include "total_recall/event_json.h"
#include "total_recall/event_store.h"
#include "total_recall/observer/observer.h"

namespace orvane::total_recall::testing {

using namespace std::chrono_literals;

inline input::FocusInfo window_of(std::string app, std::uint32_t window_id, std::optional<std::string> title) {
  input::FocusInfo focus;
  focus.app_name = std::move(app);
  focus.app_pid = 100 + window_id;
  focus.window_id = window_id;
  focus.window_title = std::move(title);
  return focus;
}

struct ScriptedHost final : ObserverHost {
  std::optional<CaptureSettings> settings = CaptureSettings{true, {"wechat"}, {}};
  std::optional<input::FocusInfo> foreground;
  std::optional<input::FocusInfo> hotkey_focus;
  std::optional<input::FocusInfo> recording_focus;
  bool busy = false;

  std::optional<CaptureSettings> capture_settings() override { return settings; }
  std::optional<input::FocusInfo> foreground_focus() override { return foreground; }
  std::optional<input::FocusInfo> last_hotkey_focus() override { return hotkey_focus; }
  std::optional<input::FocusInfo> saved_recording_focus() override { return recording_focus; }
  bool recording_busy() override { return busy; }
};

class ObserverFixture {
 public:
  test::TempDir home;
  screenshot::testing::FakeCaptureFacility desktop;
  core::EventBus events;
  core::runtime::Runtime runtime{{.worker_threads = 0, .virtual_time = true}};
  LearningSegmentState segments;
  ScriptedHost host;
  ObserverChannels channels;
  ObserverRun run;
  ObserverServices services{host, channels, capture_services()};
  std::vector<TotalRecallEvent> added;  // "total-recall-event-added", in order
  std::uint8_t shade = 10;

  ObserverFixture() {
    events.listen("total-recall-event-added", [this](std::string_view payload) {
      added.push_back(*json::read_text<TotalRecallEvent>(payload));
    });
  }

  CaptureServices capture_services() {
    return {[dir = home.path()]() -> Result<std::filesystem::path> { return dir; }, desktop, events,
            runtime.clock(), segments};
  }

  // A listed window of 400 x 300 pixels showing a new picture.
  void show(const input::FocusInfo& focus, std::uint32_t width = 400, std::uint32_t height = 300) {
    std::erase_if(desktop.window_list, [&](const auto& window) { return window.id == *focus.window_id; });
    desktop.window_list.push_back({.id = *focus.window_id, .title = focus.window_title, .app_name = focus.app_name,
                                   .pid = focus.app_pid, .width = width, .height = height});
    repaint(*focus.window_id, width, height);
  }
  void repaint(std::uint32_t window_id, std::uint32_t width = 400, std::uint32_t height = 300) {
    shade = static_cast<std::uint8_t>(shade + 40);
    desktop.window_pictures[window_id] = screenshot::testing::solid(width, height, shade, 128, 128);
  }

  // Waits `after`, then runs one tick to its end.
  void tick(std::chrono::milliseconds after = kObserverTick) {
    runtime.advance(after);
    auto task = runtime.spawn(run_observer_tick(services, run));
    runtime.run_until_idle();
    ASSERT_TRUE(task.is_finished());
  }

  CaptureOutcome capture(const input::FocusInfo& focus, CaptureTrigger trigger) {
    auto task = runtime.spawn(capture_total_recall_frame(services.capture, run.tables, focus, trigger,
                                                         min_diff_for(trigger)));
    runtime.run_until_idle();
    return *std::move(task).join();
  }

  std::vector<CaptureTrigger> stored_triggers() const {
    std::vector<CaptureTrigger> triggers;
    for (const auto& event : added) triggers.push_back(event.trigger);
    return triggers;
  }
  std::uint64_t skips(CaptureTrigger trigger, CaptureSkipReason reason) const {
    const auto found = run.skips.logged_counts.find({trigger, reason});
    return found == run.skips.logged_counts.end() ? 0 : found->second;
  }
};

}  // namespace orvane::total_recall::testing
