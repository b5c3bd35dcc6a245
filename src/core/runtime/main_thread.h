#pragma once
// The application's main thread (the GTK event loop) as tasks see it: work
// that must run there is queued to it and awaited, so no runtime worker
// blocks while the main thread is busy. The desktop implementation wraps the
// GLib main context (platform_linux/glib_main_thread.h).
#include <atomic>
#include <boost/asio/awaitable.hpp>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "core/runtime/detail/job_outcome.h"
#include "core/runtime/oneshot.h"
#include "core/runtime/task_waits.h"

namespace orvane::core::runtime {

class MainThread {
 public:
  virtual ~MainThread() = default;
  // Any thread: queues `job` to run on the main thread, after the jobs queued
  // before it (never at once, even on the main thread). False when the main
  // thread serves no more jobs; the job is dropped then.
  virtual bool post(std::move_only_function<void()> job) = 0;
  virtual bool is_current() const = 0;
};

// Runs `job` on the main thread and resumes with its result (an exception it
// throws comes through); on the main thread itself it runs at once. When the
// awaiting task is aborted first, a job that has not started is skipped.
// When the main thread drops the job, the task unwinds as aborted.
template <class F>
boost::asio::awaitable<std::invoke_result_t<F&>> on_main_thread(MainThread& main, F job) {
  using R = std::invoke_result_t<F&>;
  if (main.is_current()) co_return job();
  auto [sender, receiver] = oneshot<detail::JobOutcome<R>>();
  auto wanted = std::make_shared<std::atomic<bool>>(true);
  struct Unwanted {
    std::shared_ptr<std::atomic<bool>> wanted;
    ~Unwanted() { *wanted = false; }
  } on_exit{wanted};
  (void)main.post([job = std::move(job), sender = std::move(sender), wanted]() mutable {
    if (*wanted) (void)std::move(sender).send(detail::run_job(job));
  });
  co_return detail::unwrap(co_await recv_async(receiver));
}

}  // namespace orvane::core::runtime
