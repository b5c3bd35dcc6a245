#pragma once
// What other users see of this process's command line (/proc/<pid>/cmdline,
// ps): the bytes of argv as the kernel laid them out. Start-up thread,
// before any other thread reads argv.
#include <functional>
#include <string_view>

namespace orvane::platform::linux_desktop {

// Overwrites every argument for which `hidden` holds with zero bytes, in
// place: a login callback link's token leaves the process listing at once.
// The caller keeps its own copy of the arguments.
void hide_process_arguments(int argc, char** argv, const std::function<bool(std::string_view)>& hidden);

}  // namespace orvane::platform::linux_desktop
