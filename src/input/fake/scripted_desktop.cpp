#include "input/fake/scripted_desktop.h"

#include <algorithm>

namespace orvane::input::fake {

bool ScriptedDesktop::is_down(std::uint32_t vk) {
  std::lock_guard lock(mutex_);
  ++key_state_reads_;
  key_state_read_.notify_all();
  return down_.contains(vk);
}

bool ScriptedDesktop::wait_key_state_reads(std::size_t count) {
  std::unique_lock lock(mutex_);
  const std::size_t target = key_state_reads_ + count;
  return key_state_read_.wait_for(lock, std::chrono::seconds(5), [&] { return key_state_reads_ >= target; });
}

void ScriptedDesktop::set_down(std::uint32_t vk, bool down) {
  std::lock_guard lock(mutex_);
  if (down) {
    down_.insert(vk);
  } else {
    down_.erase(vk);
  }
}

std::size_t ScriptedDesktop::send(std::span<const SyntheticKeyStroke> strokes) {
  std::lock_guard lock(mutex_);
  sent_.insert(sent_.end(), strokes.begin(), strokes.end());
  return std::min(strokes.size(), accept_limit_.value_or(strokes.size()));
}

std::vector<SyntheticKeyStroke> ScriptedDesktop::sent() const {
  std::lock_guard lock(mutex_);
  return sent_;
}

void ScriptedDesktop::set_accept_limit(std::optional<std::size_t> limit) {
  std::lock_guard lock(mutex_);
  accept_limit_ = limit;
}

std::optional<FocusInfo> ScriptedDesktop::capture() {
  std::lock_guard lock(mutex_);
  return foreground_;
}

void ScriptedDesktop::set_foreground(std::optional<FocusInfo> focus) {
  std::lock_guard lock(mutex_);
  foreground_ = std::move(focus);
}

void ScriptedDesktop::start(std::chrono::milliseconds delay, std::function<void()> fire) {
  std::lock_guard lock(mutex_);
  timers_.emplace(clock_.now_monotonic() + delay, std::move(fire));
}

void ScriptedDesktop::advance_to(std::chrono::milliseconds ms) {
  const auto target = origin_ + ms;
  while (true) {
    std::function<void()> fire;
    {
      std::lock_guard lock(mutex_);
      if (timers_.empty() || timers_.begin()->first > target) break;
      const auto due = timers_.begin()->first;
      fire = std::move(timers_.begin()->second);
      timers_.erase(timers_.begin());
      if (due > clock_.now_monotonic()) clock_.advance(due - clock_.now_monotonic());
    }
    fire();
  }
  if (target > clock_.now_monotonic()) clock_.advance(target - clock_.now_monotonic());
}

std::size_t ScriptedDesktop::pending_timers() const {
  std::lock_guard lock(mutex_);
  return timers_.size();
}

std::vector<bool> replay_keys(ScriptedDesktop& desktop, const std::vector<KeyStep>& steps,
                              const KeyEventHandler& hook, int end_ms) {
  std::vector<bool> swallowed;
  for (const KeyStep& step : steps) {
    desktop.advance_to(std::chrono::milliseconds(step.at_ms));
    const bool down = step.action == KeyAction::down;
    KeyEvent event{step.vk, step.action};
    event.injected = step.injected;
    event.own = step.own;
    event.already_down = down && desktop.is_down(step.vk);
    swallowed.push_back(hook(event));
    desktop.set_down(step.vk, down);
  }
  desktop.advance_to(std::chrono::milliseconds(end_ms));
  return swallowed;
}

std::vector<bool> replay_mouse(ScriptedDesktop& desktop, const std::vector<MouseStep>& steps,
                               const MouseEventHandler& hook, int end_ms) {
  std::vector<bool> swallowed;
  for (const MouseStep& step : steps) {
    desktop.advance_to(std::chrono::milliseconds(step.at_ms));
    swallowed.push_back(hook(step.event));
  }
  desktop.advance_to(std::chrono::milliseconds(end_ms));
  return swallowed;
}

}  // namespace orvane::input::fake
