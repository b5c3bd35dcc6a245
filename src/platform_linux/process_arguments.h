#pragma once
// What others see of this process: the bytes of argv as the kernel laid them
// out (/proc/<pid>/cmdline, ps), and its environment, which every child
// inherits as environ is when it starts (WebKit's web processes, the
// programs the desktop opens, every helper the application starts) and
// /proc/<pid>/environ shows as laid out at exec. Start-up thread, before any
// other thread exists or reads argv (setenv and unsetenv are not thread-safe).
#include <functional>
#include <string_view>

namespace orvane::platform::linux_desktop {

// Overwrites every argument for which `hidden` holds with zero bytes, in
// place: a login callback link's token leaves the process listing at once.
// The caller keeps its own copy of the arguments.
void hide_process_arguments(int argc, char** argv, const std::function<bool(std::string_view)>& hidden);

// Removes every variable whose name `dropped` holds for, after overwriting
// its value with zero bytes in place: removing the entry alone would leave
// the value in the block that /proc/<pid>/environ shows.
void drop_environment_variables(const std::function<bool(std::string_view)>& dropped);

}  // namespace orvane::platform::linux_desktop
