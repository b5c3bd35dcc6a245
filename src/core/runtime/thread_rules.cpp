#include "core/runtime/thread_rules.h"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>

#include "core/runtime/runtime.h"

namespace orvane::core::runtime {

namespace {
thread_local bool blocking_disallowed = false;
}  // namespace

void fail_thread_rule(std::string_view message) {
  std::fputs(fmt::format("orvane: {}\n", message).c_str(), stderr);
  std::fflush(stderr);
  std::abort();
}

ScopedBlockingDisallowed::ScopedBlockingDisallowed() : previous_(std::exchange(blocking_disallowed, true)) {}
ScopedBlockingDisallowed::~ScopedBlockingDisallowed() { blocking_disallowed = previous_; }

bool blocking_allowed() { return !blocking_disallowed; }

void check_blocking_allowed(std::string_view operation, std::string_view instead) {
  if (blocking_disallowed) {
    fail_thread_rule(fmt::format("{} would block a thread that must not block (a runtime worker or the main thread); {}",
                                 operation, instead));
  }
}

ThreadChecker::ThreadChecker() : thread_(std::this_thread::get_id()), runtime_(Runtime::current()) {}

bool ThreadChecker::is_owner() const {
  return runtime_ != nullptr ? Runtime::current() == runtime_ : std::this_thread::get_id() == thread_;
}

void ThreadChecker::check(std::string_view object) const {
  if (!is_owner()) fail_thread_rule(fmt::format("{} is used off the thread that owns it", object));
}

}  // namespace orvane::core::runtime
