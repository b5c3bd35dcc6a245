#pragma once
// Starting desktop helper programs (xdg-open, xdg-mime) from this
// many-threaded process. posix_spawn runs nothing of ours between the fork
// and the exec, so the child cannot stall on a lock another thread held at
// the fork, as a child of GLib's fork-based spawn did (and with it the
// thread that waited for its exec).
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/result.h"

namespace orvane::platform::linux_desktop {

// Starts `argv[0]` (looked up in PATH) without a shell; its standard streams
// read and write /dev/null.
Result<pid_t> spawn_program(const std::vector<std::string>& argv);

// The child's wait status; one still running at `limit` is killed and reaped.
Result<int> wait_within(pid_t pid, std::chrono::milliseconds limit);

// Lets the child run on; a thread of its own reaps it when it ends.
void reap_when_done(pid_t pid);

}  // namespace orvane::platform::linux_desktop
