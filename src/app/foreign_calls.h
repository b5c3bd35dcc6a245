#pragma once
// The door through which threads the application does not own (keyboard and
// mouse hooks, their long-press timers, audio capture) reach the recording
// session, which spawns onto the runtime. Shutdown closes it before the
// runtime goes: a call already inside finishes first, later calls are refused.
// Any thread.
#include <condition_variable>
#include <mutex>

namespace orvane::app {

class ForeignCalls {
 public:
  // While a Pass that converts to true lives, the door stays open.
  class Pass {
   public:
    explicit Pass(ForeignCalls* door) : door_(door) {}
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;
    ~Pass() {
      if (!door_) return;
      std::lock_guard lock(door_->mutex_);
      if (--door_->inside_ == 0) door_->left_.notify_all();
    }
    explicit operator bool() const { return door_ != nullptr; }

   private:
    ForeignCalls* door_;
  };

  Pass enter() {
    std::lock_guard lock(mutex_);
    if (closed_) return Pass(nullptr);
    ++inside_;
    return Pass(this);
  }

  // Refuses later calls and waits for those inside. Not from a call inside.
  void close() {
    std::unique_lock lock(mutex_);
    closed_ = true;
    left_.wait(lock, [this] { return inside_ == 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable left_;
  bool closed_ = false;
  int inside_ = 0;
};

}  // namespace orvane::app
