// The fake windows keep the desktop's thread rules, so a test on them catches
// a task that makes a synchronous window call instead of awaiting the main thread.
#include <gtest/gtest.h>

#include <boost/asio/awaitable.hpp>

#include "core/runtime/main_thread.h"
#include "core/runtime/runtime.h"
#include "platform_fake/fake_window_system.h"

namespace orvane::platform {
namespace {

using boost::asio::awaitable;

core::runtime::RuntimeOptions one_worker() {
  core::runtime::RuntimeOptions options;
  options.worker_threads = 1;
  return options;
}

class FakeWindowRules : public ::testing::Test {
 protected:
  // The runtime has a worker thread; a forked child must not inherit it half-way.
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    windows.create_windows();
  }

  fake::FakeWindowSystem windows;
};

TEST_F(FakeWindowRules, SynchronousCallsFromATaskFailLoudly) {
  const char* message = "a synchronous window call would block a thread that must not block .*await on_main_thread";
  auto call_in_task = [this](auto call) {
    core::runtime::Runtime runtime(one_worker());
    auto task = runtime.spawn([this, call]() -> awaitable<void> {
      call(windows);
      co_return;
    });
    (void)std::move(task).join();
  };
  EXPECT_DEATH(call_in_task([](fake::FakeWindowSystem& w) { (void)w.window("main")->show(); }), message);
  EXPECT_DEATH(call_in_task([](fake::FakeWindowSystem& w) { (void)w.window("overlay")->outer_position(); }), message);
  EXPECT_DEATH(call_in_task([](fake::FakeWindowSystem& w) { (void)w.cursor_position(); }), message);
  EXPECT_DEATH(call_in_task([](fake::FakeWindowSystem& w) { (void)w.available_monitors(); }), message);
}

TEST_F(FakeWindowRules, MainThreadWorkAndOtherThreadsMayCallWindows) {
  core::runtime::Runtime runtime(one_worker());
  auto awaited = runtime.spawn([this]() -> awaitable<bool> {
    auto show = [this] { return windows.window("main")->show().has_value(); };
    const bool shown = co_await core::runtime::on_main_thread(windows.main_thread(), show);
    co_return shown;
  });
  EXPECT_TRUE(std::move(awaited).join().value());

  // Jobs queued to the main thread and window events run there too.
  auto queued = runtime.spawn([this]() -> awaitable<void> {
    (void)windows.run_on_main([this] { (void)windows.window("overlay")->show(); });
    co_return;
  });
  ASSERT_TRUE(std::move(queued).join());
  windows.set_window_event_handler([this](WindowEvent& event) {
    (void)windows.window(event.label)->hide();
    event.prevent_close = true;
  });
  auto closed = runtime.spawn([this]() -> awaitable<bool> {
    auto close = [this] { return windows.window("overlay")->close().has_value(); };
    co_return co_await core::runtime::on_main_thread(windows.main_thread(), close);
  });
  EXPECT_TRUE(std::move(closed).join().value());

  // A thread outside the runtime may wait for the main thread.
  EXPECT_TRUE(windows.fake_window("main")->visible());
  EXPECT_FALSE(windows.window("overlay")->is_visible().value());
  EXPECT_FALSE(windows.main_thread().is_current());
}

}  // namespace
}  // namespace orvane::platform
