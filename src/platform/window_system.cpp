#include "platform/window_system.h"

#include "core/runtime/thread_rules.h"

namespace orvane::platform {

void check_synchronous_window_call() {
  core::runtime::check_blocking_allowed("a synchronous window call",
                                        "await on_main_thread(windows.main_thread(), call) in a task");
}

}  // namespace orvane::platform
