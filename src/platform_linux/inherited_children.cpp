#include "platform_linux/inherited_children.h"

#include <glib.h>
#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace orvane::platform::linux_desktop {

namespace inherited_children {

// Every child of every thread of this process, ended or not (a zombie stays
// on its parent's list until it is reaped).
std::vector<pid_t> child_pids() {
  namespace fs = std::filesystem;
  std::vector<pid_t> pids;
  std::error_code error;
  for (fs::directory_iterator task("/proc/self/task", error), end; !error && task != end; task.increment(error)) {
    std::ifstream children(task->path() / "children");
    for (pid_t pid = 0; children >> pid;) pids.push_back(pid);
  }
  return pids;
}

void reaped(GPid pid, gint /*status*/, gpointer /*unused*/) { g_spawn_close_pid(pid); }

}  // namespace inherited_children

std::size_t reap_inherited_children() {
  const std::vector<pid_t> pids = inherited_children::child_pids();
  // GLib's watch reaps the child when it ends, or at once when it already has.
  for (const pid_t pid : pids) g_child_watch_add(pid, inherited_children::reaped, nullptr);
  return pids.size();
}

}  // namespace orvane::platform::linux_desktop
