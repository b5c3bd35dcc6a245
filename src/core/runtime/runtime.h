#pragma once
// The asynchronous runtime: a pool of worker threads running tasks
// (Boost.Asio coroutines, `boost::asio::awaitable<T>`) and a separate pool
// for blocking work. The application creates one; tests create their own.
//
// Each task runs on its own strand: its steps never overlap, and an abort
// from any thread is delivered between them. Helpers for use inside tasks:
// sleep and timeout (core/runtime/time.h), spawn_blocking
// (core/runtime/blocking.h), and awaiting channels, handles and tokens
// (core/runtime/task_waits.h).
//
// Tests: with `worker_threads = 0` the test thread drives the runtime
// (run_until_idle(), join()); with `virtual_time` the timers follow clock(),
// which only advance() moves. Together they make timer-driven code
// deterministic: advance() runs everything each firing wakes before the
// next timer fires. With worker threads, advance() still fires due timers
// in order but does not wait for the tasks they wake.
//
// g++ 12 destroys twice a lambda (or any brace-initialised aggregate)
// created as a temporary inside a co_await expression. That is harmless only
// while every capture is trivially destructible (pointers, references,
// numbers); with a string, a shared_ptr or a channel end it is a double free.
// Name it first: `auto job = [path] {...}; co_await spawn_blocking(std::move(job));`
#include <boost/asio/awaitable.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/bind_executor.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <algorithm>
#include <chrono>
#include <concepts>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/clock.h"
#include "core/runtime/blocking_pool.h"
#include "core/runtime/detail/task_cancel.h"
#include "core/runtime/task_handle.h"
#include "core/runtime/virtual_timers.h"

namespace orvane::core::runtime {

namespace asio = boost::asio;

template <class T>
class JoinSet;

struct RuntimeOptions {
  // Threads running tasks; 0: none, the owner drives the runtime (tests).
  std::size_t worker_threads = std::max(2u, std::thread::hardware_concurrency());
  // The blocking pool starts threads on demand up to this many.
  std::size_t max_blocking_threads = 64;
  std::string worker_thread_name = "orvane-worker";
  std::string blocking_thread_name = "orvane-blocking";
  // Timers follow a virtual clock moved only by advance() (tests).
  bool virtual_time = false;
};

class Runtime {
 public:
  explicit Runtime(RuntimeOptions options = {});
  // Aborts the tasks still running and waits for them, then for the
  // blocking jobs. Fails on a thread that must not block (core/runtime/thread_rules.h).
  ~Runtime();

  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Any thread. `task` is a started coroutine call: what it refers to must
  // outlive it, so pass arguments by value.
  template <class T>
  TaskHandle<T> spawn(asio::awaitable<T> task) {
    return launch<T>([task = std::move(task)]() mutable { return std::move(task); }, {});
  }

  // Any thread. `make_task()` returns the task's awaitable; `make_task` (a
  // lambda and its captures) is kept alive until the task ends.
  template <class F>
    requires std::invocable<F&>
  auto spawn(F make_task) {
    using T = typename std::invoke_result_t<F&>::value_type;
    return launch<T>(std::move(make_task), {});
  }

  // Owner-driven runtimes: runs every task step that is ready, waiting for
  // running blocking jobs to report back, until nothing is left to do.
  void run_until_idle();

  // Virtual time: moves clock() forward, firing due timers in deadline order.
  void advance(std::chrono::nanoseconds by);

  // The time the runtime's timers follow: the virtual clock, or the machine's.
  const Clock& clock() const;

  // The runtime whose task (or drive loop) runs on this thread, else null.
  static Runtime* current();
  // The same, for operations that need one: fails naming `operation` without.
  static Runtime& require_current(std::string_view operation);

  bool owner_driven() const { return worker_count_ == 0; }
  BlockingPool& blocking_pool() { return blocking_pool_; }
  // Null unless created with virtual time.
  VirtualTimers* virtual_timers() { return virtual_timers_.get(); }

  // Owner-driven runtimes: runs task steps on the calling thread until
  // `done` holds, waiting for work when there is none.
  void drive_until(const std::function<bool()>& done);

  // The task whose step runs on the calling thread, else null. Any thread.
  std::shared_ptr<detail::TaskCancel> running_task();

 private:
  template <class T>
  friend class JoinSet;
  friend class detail::TaskCore;

  template <class T, class F>
  TaskHandle<T> launch(F make_task, std::function<void()> on_finish) {
    auto slot = std::make_shared<detail::TaskSlot<T>>();
    auto cancel = std::make_shared<detail::TaskCancel>(asio::make_strand(io_));
    slot->start(this, cancel, std::move(on_finish));
    const bool late = track(slot);
    // The task starts on its strand: its first step runs there at once, and
    // an abort that came in the meantime (a shutdown aborting every task,
    // this one while it was being spawned) is emitted only after it.
    asio::post(cancel->strand, [slot, cancel, make_task = std::move(make_task)]() mutable {
      asio::co_spawn(
          cancel->strand,
          // `cancel` rides along: Asio keeps the task's cancellation state
          // inside the signal, which must outlive the coroutine.
          [slot, cancel, make_task = std::move(make_task)]() mutable -> asio::awaitable<void> {
            if constexpr (std::is_void_v<T>) {
              co_await make_task();
              slot->set_result();
            } else {
              slot->set_result(co_await make_task());
            }
          },
          asio::bind_cancellation_slot(cancel->signal.slot(),
                                       asio::bind_executor(cancel->strand, [slot](std::exception_ptr failure) {
                                         slot->finish(std::move(failure));
                                       })));
      cancel->started = true;
      if (slot->abort_requested() && !slot->is_finished()) cancel->emit_abort();
    });
    if (late) slot->abort();
    return TaskHandle<T>(std::move(slot));
  }

  // Records a running task for shutdown; true when shutdown has begun.
  bool track(const std::shared_ptr<detail::TaskCore>& task);
  void forget(detail::TaskCore* task);
  void shut_down();

  const std::size_t worker_count_;
  asio::io_context io_;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> keep_running_;
  std::unique_ptr<VirtualTimers> virtual_timers_;
  BlockingPool blocking_pool_;
  std::vector<std::thread> workers_;

  std::mutex tasks_mutex_;
  std::unordered_map<detail::TaskCore*, std::weak_ptr<detail::TaskCore>> tasks_;
  bool shutting_down_ = false;
};

}  // namespace orvane::core::runtime
