#pragma once
// Window work for the shell's recording and dictation interfaces, which any
// thread may call: threads that may wait (the hooks' threads, the main
// thread) get the answer at once; a runtime worker must not wait for the
// main thread, so there the work is queued to it and its failure is logged
// where it runs.
#include <functional>
#include <string_view>

#include "core/result.h"
#include "platform/window_system.h"

namespace orvane::app::windows {

// `failure_line`: the log line's text before the error, e.g. "[Overlay] Failed to ...: ".
// Queued work answers success once it is queued.
Result<void> window_work(platform::WindowSystem& windows, std::string_view failure_line,
                         std::function<Result<void>()> work);

}  // namespace orvane::app::windows
