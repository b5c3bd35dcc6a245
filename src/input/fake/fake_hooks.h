#pragma once
// Global hooks for tests of the monitor threads: install() succeeds or fails
// as told, pump() hands the events a test delivers to the handler on the
// hook thread, and the control counts hooks, installs and running pumps.
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "input/desktop_input.h"

namespace orvane::input::fake {

template <class Event>
class FakeHookControl {
 public:
  // The next installs fail with this text.
  void fail_installs(std::optional<std::string> error) {
    std::lock_guard lock(mutex_);
    install_error_ = std::move(error);
  }
  // Hands the event to the handler of the newest installed hook and waits for
  // its decision; none when no hook is installed or pumping.
  std::optional<bool> deliver(const Event& event) {
    std::unique_lock lock(mutex_);
    if (installed_hooks_ == 0) return std::nullopt;
    auto item = std::make_shared<Item>(Item{event, std::nullopt});
    queue_.push_back(item);
    changed_.notify_all();
    changed_.wait(lock, [&] { return item->decision.has_value() || installed_hooks_ == 0; });
    return item->decision;
  }
  int live_hooks() const {
    std::lock_guard lock(mutex_);
    return live_hooks_;
  }
  int installed_hooks() const {
    std::lock_guard lock(mutex_);
    return installed_hooks_;
  }
  int installs() const {
    std::lock_guard lock(mutex_);
    return installs_;
  }
  // Waits until `count` hooks are installed (the hook thread runs on its own).
  bool wait_installed(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(5), [&] { return installed_hooks_ == count; });
  }

 private:
  template <class E, class Base, class Handler>
  friend class FakeHook;
  struct Item {
    Event event;
    std::optional<bool> decision;
  };

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<std::string> install_error_;
  std::deque<std::shared_ptr<Item>> queue_;
  int live_hooks_ = 0;
  int installed_hooks_ = 0;
  int installs_ = 0;
};

template <class Event, class Base, class Handler>
class FakeHook : public Base {
 public:
  explicit FakeHook(std::shared_ptr<FakeHookControl<Event>> control) : control_(std::move(control)) {
    std::lock_guard lock(control_->mutex_);
    ++control_->live_hooks_;
  }
  ~FakeHook() override {
    remove();
    std::lock_guard lock(control_->mutex_);
    --control_->live_hooks_;
  }

  Result<void> install(Handler handler) override {
    std::lock_guard lock(control_->mutex_);
    if (control_->install_error_) return fail(*control_->install_error_);
    handler_ = std::move(handler);
    installed_ = true;
    ++control_->installed_hooks_;
    ++control_->installs_;
    control_->changed_.notify_all();
    return {};
  }
  bool pump() override {
    std::unique_lock lock(control_->mutex_);
    control_->changed_.wait(lock, [&] { return woken_ || (installed_ && !control_->queue_.empty()); });
    if (woken_) return false;
    auto item = control_->queue_.front();
    control_->queue_.pop_front();
    lock.unlock();
    const bool decision = handler_(item->event);
    lock.lock();
    item->decision = decision;
    control_->changed_.notify_all();
    return true;
  }
  void remove() override {
    std::lock_guard lock(control_->mutex_);
    if (!installed_) return;
    installed_ = false;
    --control_->installed_hooks_;
    control_->changed_.notify_all();
  }
  void wake() override {
    std::lock_guard lock(control_->mutex_);
    woken_ = true;
    control_->changed_.notify_all();
  }

 private:
  std::shared_ptr<FakeHookControl<Event>> control_;
  Handler handler_;
  bool installed_ = false;
  bool woken_ = false;
};

class FakeKeyboardHook final : public FakeHook<KeyEvent, KeyboardHook, KeyEventHandler> {
 public:
  using FakeHook::FakeHook;
  void set_swallowable_keys(std::span<const std::uint32_t>) override {}
};

class FakeMouseHook final : public FakeHook<MouseEvent, MouseHook, MouseEventHandler> {
 public:
  using FakeHook::FakeHook;
  void set_swallowable_buttons(std::span<const config::MouseButton>) override {}
};

}  // namespace orvane::input::fake
