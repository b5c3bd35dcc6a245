#pragma once
// The handle of a task whose owner bounds its life: destroying or
// reassigning it aborts the task (which unwinds at its next wait, running its
// clean-up), so a session or loop never outlives the object that owns it.
// The default for owners of sessions. Made from a spawned task:
//   ScopedTask reader{runtime.spawn(read_loop(...))};
// Abort is asynchronous: the destructor does not wait for the unwinding.
#include <utility>

#include "core/runtime/task_handle.h"

namespace orvane::core::runtime {

template <class T>
class [[nodiscard]] ScopedTask {
 public:
  // No task.
  ScopedTask() = default;
  explicit ScopedTask(TaskHandle<T> handle) : handle_(std::move(handle)) {}
  ScopedTask(ScopedTask&&) noexcept = default;
  ScopedTask& operator=(ScopedTask&& other) noexcept {
    if (this != &other) {
      handle_.abort();
      handle_ = std::move(other.handle_);
    }
    return *this;
  }
  ~ScopedTask() { handle_.abort(); }

  explicit operator bool() const { return static_cast<bool>(handle_); }
  void abort() const { handle_.abort(); }
  bool is_finished() const { return handle_.is_finished(); }
  const TaskHandle<T>& handle() const { return handle_; }

  // As TaskHandle::join; a task awaits join_async (core/runtime/task_waits.h).
  JoinResult<T> join() && { return std::move(handle_).join(); }

  // Gives up ownership: the task runs on, detached or joined elsewhere.
  TaskHandle<T> release() && { return std::move(handle_); }

 private:
  TaskHandle<T> handle_;
};

}  // namespace orvane::core::runtime
