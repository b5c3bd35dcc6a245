// Tasks await work on the GLib main thread while that thread waits by serving its loop.
#include <gtest/gtest.h>
#include <glib.h>

#include <chrono>
#include <thread>

#include "core/runtime/main_thread.h"
#include "core/runtime/runtime.h"
#include "platform_linux/glib_main_thread.h"
#include "support/runtime_options.h"

namespace orvane::platform::linux_desktop {
namespace {

using boost::asio::awaitable;
using namespace std::chrono_literals;

using orvane::test::two_workers;

class GlibMainThreadTest : public testing::Test {
 protected:
  ~GlibMainThreadTest() override { g_main_context_unref(context); }
  core::runtime::Runtime runtime{two_workers()};
  GMainContext* context = g_main_context_new();
};

TEST_F(GlibMainThreadTest, TaskAwaitsMainThreadWorkWhileTheMainThreadWaitsForThatTask) {
  std::thread::id ran_on;
  core::runtime::TaskHandle<int> task;
  {
    GlibMainThread main(context);
    task = runtime.spawn([&main, &ran_on]() -> awaitable<int> {
      auto first = [&ran_on] {
        ran_on = std::this_thread::get_id();
        return 40;
      };
      auto second = [] { return 2; };
      const int sum = co_await core::runtime::on_main_thread(main, first);
      co_return sum + co_await core::runtime::on_main_thread(main, second);
    });
    // The main thread waits for the task by serving its loop, never by blocking in join.
    ASSERT_TRUE(main.run_until([&] { return task.is_finished(); }, 60s));
    EXPECT_EQ(ran_on, std::this_thread::get_id());
  }
  EXPECT_EQ(std::move(task).join(), 42);
}

TEST_F(GlibMainThreadTest, JobsLeftWhenTheMainThreadGoesUnwindTheirTasks) {
  core::runtime::TaskHandle<int> task;
  {
    GlibMainThread main(context);
    task = runtime.spawn([&main]() -> awaitable<int> {
      auto job = [] { return 1; };
      co_return co_await core::runtime::on_main_thread(main, job);
    });
    // Nobody serves the loop; the job is queued and then dropped.
    while (g_main_context_pending(context) == FALSE) std::this_thread::yield();
  }
  auto joined = std::move(task).join();
  ASSERT_FALSE(joined.has_value());
  EXPECT_EQ(joined.error().kind, core::runtime::JoinError::Kind::failed);
}

// The application's loop has ended: nothing waits for it any more.
TEST_F(GlibMainThreadTest, ClosingDropsQueuedJobsAndRefusesLaterOnes) {
  GlibMainThread main(context);
  auto task = runtime.spawn([&main]() -> awaitable<int> {
    auto job = [] { return 1; };
    co_return co_await core::runtime::on_main_thread(main, job);
  });
  while (g_main_context_pending(context) == FALSE) std::this_thread::yield();
  main.close();
  EXPECT_FALSE(std::move(task).join().has_value());
  EXPECT_FALSE(main.post([] {}));
}

}  // namespace
}  // namespace orvane::platform::linux_desktop
