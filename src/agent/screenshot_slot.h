#pragma once
// The screenshot task a voice-assistant run was handed when it started
// (usually the recording-start prefetch), waiting for read_file's
// "screenshot". Taken at most once: a second screenshot in the same run is a
// live capture. Any thread; the lock is held only to take the task.
#include <mutex>
#include <optional>
#include <utility>

#include "core/result.h"
#include "core/runtime/task_handle.h"
#include "screenshot/managed_screenshot.h"

namespace orvane::agent {

using ScreenshotTask = core::runtime::TaskHandle<Result<screenshot::ManagedScreenshot>>;

class ScreenshotSlot {
 public:
  ScreenshotSlot() = default;
  explicit ScreenshotSlot(ScreenshotTask task) : task_(std::move(task)) {}

  std::optional<ScreenshotTask> take() {
    std::lock_guard lock(mutex_);
    return std::exchange(task_, std::nullopt);
  }

 private:
  std::mutex mutex_;
  std::optional<ScreenshotTask> task_;
};

}  // namespace orvane::agent
