#pragma once
// A main thread for tests whose fakes need no particular thread: every
// thread counts as the main thread, so awaited work runs at once on the
// awaiting task, and a posted job runs at once on the poster.
#include "core/runtime/main_thread.h"

namespace orvane::platform::fake {

class ImmediateMainThread final : public core::runtime::MainThread {
 public:
  bool post(std::move_only_function<void()> job) override {
    job();
    return true;
  }
  bool is_current() const override { return true; }
};

}  // namespace orvane::platform::fake
