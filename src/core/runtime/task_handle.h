#pragma once
// The handle of a task spawned on a Runtime (core/runtime/runtime.h).
//
// Dropping a handle detaches the task: it runs to its end unobserved. An
// owner whose loss of interest must stop the work (a session, a loop) keeps
// a ScopedTask (core/runtime/scoped_task.h) instead, which aborts the task
// when destroyed, or cancels a CancellationToken the work watches.
//
// abort() may be called from any thread. The task unwinds at its next
// suspension point, running its destructors, and joins as aborted. A task
// that finished before the abort took effect keeps its result.
#include <condition_variable>
#include <exception>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "core/runtime/detail/wait_list.h"
#include "core/runtime/thread_rules.h"

namespace orvane::core::runtime {

struct JoinError {
  enum class Kind {
    aborted,  // abort() took effect, or the runtime shut down first
    failed,   // the task threw
  };
  Kind kind = Kind::aborted;
  std::string message;  // what the task threw, for `failed`
};

template <class T>
using JoinResult = std::expected<T, JoinError>;

class Runtime;

namespace detail {

struct TaskCancel;  // the task's strand and cancellation signal (runtime side)

// What a task and its handle share, apart from the result. Any thread.
class TaskCore : public std::enable_shared_from_this<TaskCore> {
 public:
  TaskCore();
  virtual ~TaskCore();

  void abort();
  bool is_finished() const;
  bool abort_requested() const;
  // Blocks until the task has finished; an owner-driven runtime is driven
  // by the caller meanwhile.
  void wait();

  // Runtime side.
  void start(Runtime* runtime, std::shared_ptr<TaskCancel> cancel, std::function<void()> on_finish);
  void finish(std::exception_ptr failure);
  // Null once the task has finished.
  std::shared_ptr<TaskCancel> running_cancel() const;

  // For awaiting the end from a task: `joiners()` and `finished_locked()`
  // are used with `mutex()` held.
  std::mutex& mutex() const { return mutex_; }
  WaitList& joiners() { return joiners_; }
  bool finished_locked() const { return finished_; }

 protected:
  // Called once, with the mutex held, when the task ended without a value.
  virtual void store_error(JoinError error) = 0;

 private:
  mutable std::mutex mutex_;
  std::condition_variable finished_changed_;
  WaitList joiners_;
  bool finished_ = false;
  bool abort_requested_ = false;
  Runtime* runtime_ = nullptr;            // while running
  std::shared_ptr<TaskCancel> cancel_;    // while running
  std::function<void()> on_finish_;
};

template <class T>
class TaskSlot final : public TaskCore {
 public:
  template <class... Value>
  void set_result(Value&&... value) {
    std::lock_guard lock(mutex());
    result_.emplace(std::in_place, std::forward<Value>(value)...);
  }

  // Once, after the task finished.
  JoinResult<T> take() {
    std::lock_guard lock(mutex());
    if (!result_) return std::unexpected(JoinError{JoinError::Kind::aborted, {}});
    JoinResult<T> result = std::move(*result_);
    result_.reset();
    return result;
  }

 private:
  void store_error(JoinError error) override {
    if (!result_) result_.emplace(std::unexpect, std::move(error));
  }

  std::optional<JoinResult<T>> result_;
};

struct TaskAccess;

}  // namespace detail

template <class T>
class TaskHandle {
 public:
  // No task; counts as finished and joins as aborted.
  TaskHandle() = default;
  TaskHandle(TaskHandle&&) noexcept = default;
  TaskHandle& operator=(TaskHandle&&) noexcept = default;

  explicit operator bool() const { return slot_ != nullptr; }

  // Any thread; nothing happens when the task has already finished.
  void abort() const {
    if (slot_) slot_->abort();
  }

  bool is_finished() const { return !slot_ || slot_->is_finished(); }

  // Blocks the calling OS thread until the task has finished. Fails on a
  // thread that must not block: a task awaits join_async
  // (core/runtime/task_waits.h) instead.
  JoinResult<T> join() && {
    check_blocking_allowed("TaskHandle::join", "await join_async(handle) in a task");
    if (!slot_) return std::unexpected(JoinError{JoinError::Kind::aborted, {}});
    auto slot = std::move(slot_);
    slot->wait();
    return slot->take();
  }

 private:
  friend class Runtime;
  friend struct detail::TaskAccess;
  explicit TaskHandle(std::shared_ptr<detail::TaskSlot<T>> slot) : slot_(std::move(slot)) {}

  std::shared_ptr<detail::TaskSlot<T>> slot_;
};

namespace detail {
struct TaskAccess {
  template <class T>
  static std::shared_ptr<TaskSlot<T>> take_slot(TaskHandle<T>& handle) {
    return std::move(handle.slot_);
  }
  template <class T>
  static std::shared_ptr<TaskSlot<T>> slot(const TaskHandle<T>& handle) {
    return handle.slot_;
  }
};
}  // namespace detail

}  // namespace orvane::core::runtime
