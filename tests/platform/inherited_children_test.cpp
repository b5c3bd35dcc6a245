// A process that became a new image keeps the children of the old one: one
// that had already ended and one that ends later are both reaped, so
// neither stays a zombie. Runs in a process of its own (a death test), whose
// only children are the two it starts.
#include <gtest/gtest.h>

#include <glib.h>
#include <sys/types.h>
#include <unistd.h>

#include <sched.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform_linux/inherited_children.h"

namespace orvane::platform::linux_desktop {
namespace {

std::string proc_entry(pid_t pid) { return "/proc/" + std::to_string(pid); }

// A zombie keeps its /proc entry until it is reaped.
bool reaped(pid_t pid) { return !std::filesystem::exists(proc_entry(pid)); }

bool ended_unreaped(pid_t pid) {
  std::ifstream stat(proc_entry(pid) + "/stat");
  std::string line;
  return std::getline(stat, line) && line.rfind(") Z ") != std::string::npos;
}

// Serves the default main context until both children are reaped; exits
// with 0 when they were, 2 when a minute's guard against a hang ran out.
[[noreturn]] void reap_two_children() {
  int keep_running[2];
  if (::pipe(keep_running) != 0) std::_Exit(3);
  const pid_t ended = ::fork();
  if (ended == 0) std::_Exit(0);
  const pid_t ends_later = ::fork();
  if (ends_later == 0) {
    ::close(keep_running[1]);
    char byte = 0;
    (void)!::read(keep_running[0], &byte, 1);  // until the write end closes
    std::_Exit(0);
  }
  if (ended < 0 || ends_later < 0) std::_Exit(3);
  while (!ended_unreaped(ended)) ::sched_yield();
  if (reap_inherited_children() != 2) std::_Exit(4);
  ::close(keep_running[1]);
  bool guard_ran_out = false;
  auto run_out = [](gpointer flag) -> gboolean {
    *static_cast<bool*>(flag) = true;
    return G_SOURCE_REMOVE;
  };
  g_timeout_add_seconds(60, run_out, &guard_ran_out);
  while (!(reaped(ended) && reaped(ends_later)) && !guard_ran_out) g_main_context_iteration(nullptr, TRUE);
  std::_Exit(guard_ran_out ? 2 : 0);
}

TEST(InheritedChildren, OneThatHadEndedAndOneThatEndsLaterAreBothReaped) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(reap_two_children(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace orvane::platform::linux_desktop
