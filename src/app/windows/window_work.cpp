/*
 * Runs window work inline, where its error goes back to the caller, or queues it, where the error
 * can only be logged.
 */
#include "app/windows/window_work.h"

#include <string>

#include "app/log_target.h"
#include "core/runtime/thread_rules.h"
#include "log/log.h"

namespace orvane::app::windows {

Result<void> window_work(platform::WindowSystem& windows, std::string_view failure_line,
                         std::function<Result<void>()> work) {
  if (windows.main_thread().is_current() || core::runtime::blocking_allowed()) return work();
  // The text is copied because the caller's view may be gone when the work runs.
  return windows.run_on_main([failure_line = std::string(failure_line), work = std::move(work)] {
    if (auto done = work(); !done) log::warn(kLogTarget, "{}{}", failure_line, done.error());
  });
}

}  // namespace orvane::app::windows
