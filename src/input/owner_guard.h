#pragma once
// Lets callbacks that may run after their owner is gone (a long-press
// timer still sleeping on its thread) find out safely: the owner closes the
// guard in its destructor, which waits for callbacks already running.
#include <condition_variable>
#include <memory>
#include <mutex>

namespace orvane::input {

class OwnerGuard {
 public:
  OwnerGuard() : state_(std::make_shared<State>()) {}
  ~OwnerGuard() { close(); }
  OwnerGuard(const OwnerGuard&) = delete;
  OwnerGuard& operator=(const OwnerGuard&) = delete;

  // Wraps `body` so that it runs only while the owner lives.
  template <class F>
  auto guard(F body) const {
    return [state = state_, body = std::move(body)]() mutable {
      {
        std::lock_guard lock(state->mutex);
        if (!state->open) return;
        ++state->running;
      }
      body();
      std::lock_guard lock(state->mutex);
      --state->running;
      state->idle.notify_all();
    };
  }

  void close() {
    std::unique_lock lock(state_->mutex);
    state_->open = false;
    state_->idle.wait(lock, [&] { return state_->running == 0; });
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable idle;
    bool open = true;
    int running = 0;
  };
  std::shared_ptr<State> state_;
};

}  // namespace orvane::input
