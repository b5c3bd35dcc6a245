#include "core/runtime/runtime.h"

#include <boost/asio/post.hpp>
#include <fmt/format.h>

#include "core/runtime/thread_name.h"
#include "core/runtime/thread_rules.h"

namespace orvane::core::runtime {

namespace {

thread_local Runtime* current_runtime = nullptr;

// Marks the calling thread as running `runtime`'s tasks for the scope; a
// task step must never block the thread it runs on.
class CurrentRuntimeScope {
 public:
  explicit CurrentRuntimeScope(Runtime* runtime) : previous_(std::exchange(current_runtime, runtime)) {}
  ~CurrentRuntimeScope() { current_runtime = previous_; }
  CurrentRuntimeScope(const CurrentRuntimeScope&) = delete;
  CurrentRuntimeScope& operator=(const CurrentRuntimeScope&) = delete;

 private:
  Runtime* previous_;
  ScopedBlockingDisallowed no_blocking_;
};

}  // namespace

Runtime::Runtime(RuntimeOptions options)
    : worker_count_(options.worker_threads),
      io_(static_cast<int>(std::max<std::size_t>(options.worker_threads, 1))),
      keep_running_(asio::make_work_guard(io_)),
      virtual_timers_(options.virtual_time ? std::make_unique<VirtualTimers>() : nullptr),
      // An owner driving the runtime may be waiting in drive_until for a
      // finished blocking job whose result nobody awaits any more: wake it.
      blocking_pool_(options.max_blocking_threads, options.blocking_thread_name,
                     options.worker_threads == 0 ? std::function<void()>([this] { asio::post(io_, [] {}); })
                                                 : std::function<void()>()) {
  workers_.reserve(worker_count_);
  for (std::size_t i = 0; i < worker_count_; ++i) {
    workers_.emplace_back([this, name = options.worker_thread_name] {
      set_current_thread_name(name);
      CurrentRuntimeScope scope(this);
      io_.run();
    });
  }
}

Runtime::~Runtime() {
  // From a task it would wait for itself. The main thread may do it (after its
  // loop): shutting down aborts every task first, so none waits for that thread.
  if (current() != nullptr) {
    fail_thread_rule(
        "destroying a Runtime would block a runtime worker; destroy it on the thread that owns it, outside any task");
  }
  shut_down();
}

void Runtime::shut_down() {
  for (;;) {
    std::vector<std::shared_ptr<detail::TaskCore>> running;
    {
      std::lock_guard lock(tasks_mutex_);
      shutting_down_ = true;
      for (auto& [raw, task] : tasks_) {
        if (auto alive = task.lock()) running.push_back(std::move(alive));
      }
      if (running.empty()) break;
    }
    for (auto& task : running) task->abort();
    for (auto& task : running) task->wait();
  }
  blocking_pool_.shutdown();
  // Let the last queued steps run out rather than dropping them.
  keep_running_.reset();
  if (owner_driven()) {
    CurrentRuntimeScope scope(this);
    io_.run();
  }
  for (auto& worker : workers_) worker.join();
}

bool Runtime::track(const std::shared_ptr<detail::TaskCore>& task) {
  std::lock_guard lock(tasks_mutex_);
  tasks_.emplace(task.get(), task);
  return shutting_down_;
}

void Runtime::forget(detail::TaskCore* task) {
  std::lock_guard lock(tasks_mutex_);
  tasks_.erase(task);
}

std::shared_ptr<detail::TaskCancel> Runtime::running_task() {
  // The tasks are held outside the lock: the last hold of one ends it, and
  // ending takes the lock.
  std::vector<std::shared_ptr<detail::TaskCore>> tasks;
  {
    std::lock_guard lock(tasks_mutex_);
    tasks.reserve(tasks_.size());
    for (auto& [raw, task] : tasks_) {
      if (auto alive = task.lock()) tasks.push_back(std::move(alive));
    }
  }
  for (const auto& task : tasks) {
    if (auto cancel = task->running_cancel(); cancel && cancel->strand.running_in_this_thread()) return cancel;
  }
  return nullptr;
}

void Runtime::run_until_idle() {
  if (!owner_driven()) return;  // worker threads do it
  CurrentRuntimeScope scope(this);
  for (;;) {
    while (io_.poll() > 0) {
    }
    if (blocking_pool_.in_flight() == 0) {
      if (io_.poll() == 0) return;
      continue;
    }
    io_.run_one();  // a blocking job reports back, or wakes us when it ends
  }
}

void Runtime::drive_until(const std::function<bool()>& done) {
  CurrentRuntimeScope scope(this);
  while (!done()) {
    if (io_.poll_one() == 0 && !done()) io_.run_one();
  }
}

void Runtime::advance(std::chrono::nanoseconds by) {
  if (!virtual_timers_) return;
  virtual_timers_->advance(by, [this] {
    if (owner_driven()) run_until_idle();
  });
}

const Clock& Runtime::clock() const { return virtual_timers_ ? virtual_timers_->clock() : system_clock(); }

Runtime* Runtime::current() { return current_runtime; }

Runtime& Runtime::require_current(std::string_view operation) {
  if (current_runtime == nullptr) {
    fail_thread_rule(fmt::format("{} runs outside a runtime task (a plain io_context or thread); spawn the task on a Runtime",
                                 operation));
  }
  return *current_runtime;
}

}  // namespace orvane::core::runtime
