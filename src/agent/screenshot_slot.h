#pragma once
// The screenshot task a voice-assistant run was handed when it started
// (usually the recording-start prefetch), waiting for read_file's
// "screenshot". Taken at most once: a second screenshot in the same run is a
// live capture. A task nobody takes runs on unobserved; its screenshot,
// never claimed, deletes its own copy. Any thread; the lock is held only to
// put or take the task.
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "core/result.h"
#include "core/runtime/runtime.h"
#include "core/runtime/task_handle.h"
#include "input/focus_info.h"
#include "screenshot/capture_facility.h"
#include "screenshot/managed_screenshot.h"

namespace orvane::agent {

// The screenshot, or the capture's error text ("Screenshot failed: ...").
using ScreenshotTask = core::runtime::TaskHandle<Result<screenshot::ManagedScreenshot>>;

class ScreenshotSlot {
 public:
  ScreenshotSlot() = default;
  explicit ScreenshotSlot(ScreenshotTask task) : task_(std::move(task)) {}

  // Replaces an earlier task, which then runs on unobserved.
  void put(ScreenshotTask task) {
    std::lock_guard lock(mutex_);
    task_ = std::move(task);
  }

  std::optional<ScreenshotTask> take() {
    std::lock_guard lock(mutex_);
    return std::exchange(task_, std::nullopt);
  }

 private:
  std::mutex mutex_;
  std::optional<ScreenshotTask> task_;
};

// Starts the agent's screenshot of `focus` (the focused window within 1.8 s,
// else the screen, with its copy under "screenshots/") on `runtime`.
ScreenshotTask spawn_agent_screenshot_task(core::runtime::Runtime& runtime,
                                           std::shared_ptr<screenshot::CaptureFacility> facility,
                                           std::filesystem::path config_dir, std::optional<input::FocusInfo> focus);

}  // namespace orvane::agent
