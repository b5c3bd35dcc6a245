#pragma once
// The application over fakes for the command tests: all five windows in
// memory (created, hidden) and an owner-driven runtime on virtual time.
#include <memory>

#include "fake_app/fake_application.h"
#include "platform_fake/fake_window_system.h"

namespace orvane::test {

struct FakeApp : FakeApplication<platform::fake::FakeWindowSystem> {
  FakeApp()
      : FakeApplication(std::make_shared<platform::fake::FakeWindowSystem>(),
                        {.worker_threads = 0, .virtual_time = true}) {
    windows->create_windows();
  }
};

}  // namespace orvane::test
