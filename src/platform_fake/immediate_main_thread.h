#pragma once
// A main thread for tests whose fakes need no particular thread: a posted job
// runs at once on the poster, which counts as the main thread while it runs.
// So a task awaiting main-thread work posts it as on the desktop, and a
// window call a task makes directly still meets the desktop's thread rules.
#include <utility>

#include "core/runtime/main_thread.h"

namespace orvane::platform::fake {

class ImmediateMainThread final : public core::runtime::MainThread {
 public:
  bool post(std::move_only_function<void()> job) override {
    struct Serving {
      const ImmediateMainThread* outer;
      ~Serving() { serving() = outer; }
    } scope{std::exchange(serving(), this)};
    job();
    return true;
  }
  bool is_current() const override { return serving() == this; }

 private:
  // The main thread whose job the calling thread runs, if any.
  static const ImmediateMainThread*& serving() {
    thread_local const ImmediateMainThread* current = nullptr;
    return current;
  }
};

}  // namespace orvane::platform::fake
