/*
 * Carries a task's end and its abort between the runtime and the handles. The runtime calls
 * start() before the task's first step and finish() when it ends; abort() and wait() may come from
 * other threads in between, so the shared state is guarded by mutex_. Once finish() has run, both
 * return at once.
 */
#include "core/runtime/task_handle.h"

#include <boost/asio/post.hpp>
#include <boost/system/system_error.hpp>

#include "core/runtime/detail/task_cancel.h"
#include "core/runtime/runtime.h"

namespace orvane::core::runtime::detail {

namespace {

JoinError failure_to_join_error(const std::exception_ptr& failure, bool abort_requested) {
  // Whatever ends the task after an abort request joins as aborted, even an exception of its own,
  // whose text is dropped.
  if (abort_requested) return {JoinError::Kind::aborted, {}};
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& error) {
    return {JoinError::Kind::failed, error.what()};
  } catch (...) {
    return {JoinError::Kind::failed, "unknown exception"};
  }
}

}  // namespace

TaskCore::TaskCore() = default;
TaskCore::~TaskCore() = default;

void TaskCore::start(Runtime* runtime, std::shared_ptr<TaskCancel> cancel, std::function<void()> on_finish) {
  std::lock_guard lock(mutex_);
  runtime_ = runtime;
  cancel_ = std::move(cancel);
  on_finish_ = std::move(on_finish);
}

std::shared_ptr<TaskCancel> TaskCore::running_cancel() const {
  std::lock_guard lock(mutex_);
  return cancel_;
}

void TaskCore::abort() {
  std::shared_ptr<TaskCancel> cancel;
  {
    std::lock_guard lock(mutex_);
    if (finished_ || abort_requested_) return;
    abort_requested_ = true;
    cancel = cancel_;
  }
  if (!cancel) return;
  // Emitted on the task's strand, so never while one of its steps runs.
  boost::asio::post(cancel->strand, [self = shared_from_this(), cancel] {
    // The task may have finished between the post and this step.
    if (!self->is_finished()) cancel->emit_abort();
  });
}

bool TaskCore::is_finished() const {
  std::lock_guard lock(mutex_);
  return finished_;
}

bool TaskCore::abort_requested() const {
  std::lock_guard lock(mutex_);
  return abort_requested_;
}

void TaskCore::wait() {
  Runtime* driver = nullptr;
  {
    std::unique_lock lock(mutex_);
    if (finished_) return;
    if (runtime_ && runtime_->owner_driven()) {
      driver = runtime_;
    } else {
      finished_changed_.wait(lock, [this] { return finished_; });
      return;
    }
  }
  // Driven with the mutex released: finish() runs on this thread inside the loop and locks it.
  driver->drive_until([this] { return is_finished(); });
}

void TaskCore::finish(std::exception_ptr failure) {
  Runtime* runtime = nullptr;
  std::function<void()> on_finish;
  {
    std::lock_guard lock(mutex_);
    if (failure) store_error(failure_to_join_error(failure, abort_requested_));
    finished_ = true;
    finished_changed_.notify_all();
    joiners_.wake_all();
    on_finish = std::move(on_finish_);
    runtime = std::exchange(runtime_, nullptr);
    // The strand must not outlive the runtime, and handles may.
    cancel_.reset();
  }
  // Called unlocked and after finished_ is set, so a JoinSet that receives the id can take the
  // result without waiting.
  if (on_finish) on_finish();
  if (runtime) runtime->forget(this);
}

}  // namespace orvane::core::runtime::detail
