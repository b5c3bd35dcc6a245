// How long the keyboard hook procedure takes to decide one key event. The
// desktop holds the key (X: the grabbed device stays frozen) until it
// answers, so the worst case matters more than the mean: reported as
// worst_us over 10,000 events of typing mixed with hotkey presses.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "input/fake/scripted_desktop.h"
#include "input/keyboard_monitor.h"
#include "input/keyboard_triggers.h"
#include "input/recording_fake.h"

namespace orvane::bench::input_hook_decision {

using namespace orvane::input;
namespace config = orvane::config;

std::vector<KeyEvent> event_stream() {
  const std::uint32_t typing[] = {0x41, 0x53, 0x44, 0x20, 0x0D, 0xA0, 0x42};
  std::vector<KeyEvent> events;
  while (events.size() < 10'000) {
    for (std::uint32_t vk : typing) {
      events.push_back({vk, KeyAction::down});
      events.push_back({vk, KeyAction::up});
    }
    // The unified hotkey Alt+Space: a press that arms a timer and starts or stops a recording.
    events.push_back({0xA4, KeyAction::down});
    events.push_back({0x20, KeyAction::down});
    events.push_back({0x20, KeyAction::up});
    events.push_back({0xA4, KeyAction::up});
  }
  events.resize(10'000);
  return events;
}

void BM_KeyboardHookDecision(benchmark::State& state) {
  fake::ScriptedDesktop desktop;
  auto app = std::make_shared<input::test::RecordingFake>();
  app->observation = true;
  KeyboardTriggers triggers({&desktop, &desktop, &desktop, &desktop, &desktop.clock()});
  config::HotkeyConfig hotkeys;
  hotkeys.unified_hotkey_mode = config::HotkeyPressMode::ShortPressRecord;
  hotkeys.unified_hotkey = config::HotkeyCombo{{HotkeyKey::LAlt, HotkeyKey::Space}, true};
  {
    std::lock_guard lock(triggers.mutex());
    triggers.state().app_handle = app;
    load_hotkey_settings(triggers.state(), hotkeys);
  }
  const std::vector<KeyEvent> events = event_stream();
  std::chrono::nanoseconds worst{0};
  std::chrono::nanoseconds total{0};
  std::int64_t decided = 0;
  for (auto _ : state) {
    for (const KeyEvent& event : events) {
      desktop.clock().advance(std::chrono::milliseconds(7));
      const auto start = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(triggers.keyboard_hook_proc(event));
      const auto took = std::chrono::steady_clock::now() - start;
      worst = std::max(worst, std::chrono::duration_cast<std::chrono::nanoseconds>(took));
      total += took;
    }
    decided += static_cast<std::int64_t>(events.size());
  }
  state.SetItemsProcessed(decided);
  state.counters["worst_us"] = std::chrono::duration<double, std::micro>(worst).count();
  state.counters["mean_us"] = std::chrono::duration<double, std::micro>(total).count() / static_cast<double>(decided);
}
BENCHMARK(BM_KeyboardHookDecision)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace orvane::bench::input_hook_decision
