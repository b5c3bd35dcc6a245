#pragma once
// Desktop input for tests: a key state the test sets, a synthetic keyboard
// that records what it is given, a fixed foreground window, timers on a
// manual clock, and replay of timed key and button scripts through the
// triggers' hook procedures on the test thread.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "core/clock.h"
#include "input/desktop_input.h"
#include "input/synthetic_keys.h"

namespace orvane::input::fake {

class ScriptedDesktop final : public KeyStateReader,
                              public SyntheticKeyboard,
                              public ForegroundWindow,
                              public OneShotTimers {
 public:
  // KeyStateReader: what press()/release() and the replayed events left.
  bool is_down(std::uint32_t vk) override;
  void set_down(std::uint32_t vk, bool down);
  // Waits (at most 5 s) until the key state has been read `count` more
  // times: with a poll thread running, enough reads span whole iterations
  // that saw the state set before the call.
  bool wait_key_state_reads(std::size_t count);

  // SyntheticKeyboard: records every stroke offered; inserts at most
  // `accept_limit` per call (all by default).
  std::size_t send(std::span<const SyntheticKeyStroke> strokes) override;
  std::vector<SyntheticKeyStroke> sent() const;
  void set_accept_limit(std::optional<std::size_t> limit);

  // ForegroundWindow.
  std::optional<FocusInfo> capture() override;
  void set_foreground(std::optional<FocusInfo> focus);

  // OneShotTimers on the manual clock.
  void start(std::chrono::milliseconds delay, std::function<void()> fire) override;
  // Moves the clock to `ms` after the start of the script, firing due timers in order.
  void advance_to(std::chrono::milliseconds ms);
  std::size_t pending_timers() const;

  core::ManualClock& clock() { return clock_; }
  std::chrono::steady_clock::time_point origin() const { return origin_; }

 private:
  mutable std::mutex mutex_;
  std::condition_variable key_state_read_;
  std::size_t key_state_reads_ = 0;
  core::ManualClock clock_;
  const std::chrono::steady_clock::time_point origin_ = clock_.now_monotonic();
  std::set<std::uint32_t> down_;
  std::vector<SyntheticKeyStroke> sent_;
  std::optional<std::size_t> accept_limit_;
  std::optional<FocusInfo> foreground_;
  std::multimap<std::chrono::steady_clock::time_point, std::function<void()>> timers_;
};

// One step of a key script: at `at_ms` after the start, a key goes down or up.
struct KeyStep {
  int at_ms;
  std::uint32_t vk;
  KeyAction action;
  bool injected = false;
  bool own = false;  // sent by this process itself
};

// Replays the steps through `hook` (usually KeyboardTriggers::keyboard_hook_proc)
// after moving the clock, keeping the key state in step; then runs the
// clock to `end_ms`. Returns each step's swallow decision.
std::vector<bool> replay_keys(ScriptedDesktop& desktop, const std::vector<KeyStep>& steps,
                              const KeyEventHandler& hook, int end_ms);

struct MouseStep {
  int at_ms;
  MouseEvent event;
};
std::vector<bool> replay_mouse(ScriptedDesktop& desktop, const std::vector<MouseStep>& steps,
                               const MouseEventHandler& hook, int end_ms);

}  // namespace orvane::input::fake
