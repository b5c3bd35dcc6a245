#include "core/runtime/thread_rules.h"
#include "core/runtime/rule_breaks.h"

// Names and source lines from the executable's own symbol and debug tables
// (GCC's libbacktrace), so a report reads without the build at hand.
#define BOOST_STACKTRACE_USE_BACKTRACE
#include <fmt/format.h>

#include <atomic>
#include <boost/stacktrace.hpp>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "core/runtime/detail/task_cancel.h"
#include "core/runtime/runtime.h"

namespace orvane::core::runtime {

namespace {

thread_local bool blocking_disallowed = false;

// The frames above the report that tell one call site from another: the
// rule's own helpers, the call that broke it and a few of its callers.
constexpr std::size_t kSiteFrames = 12;

RuleBreaks handling_from_environment() {
  const char* handling = std::getenv("ORVANE_THREAD_RULES");
  return handling != nullptr && std::string_view(handling) == "fail" ? RuleBreaks::fail : RuleBreaks::report;
}

std::atomic<RuleBreaks>& handling() {
  static std::atomic<RuleBreaks> chosen{handling_from_environment()};
  return chosen;
}

struct ReportState {
  std::mutex mutex;
  std::set<std::vector<const void*>> reported_sites;
  std::function<void(std::string_view)> log;
};

// Never destroyed: any thread may report until the very end of the process.
ReportState& report_state() {
  static auto* state = new ReportState;
  return *state;
}

void write_to_stderr(std::string_view text) {
  std::fputs(fmt::format("orvane: {}\n", text).c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace

void fail_thread_rule(std::string_view message) {
  write_to_stderr(message);
  std::abort();
}

RuleBreaks rule_breaks() { return handling().load(); }
void set_rule_breaks(RuleBreaks chosen) { handling().store(chosen); }

void report_thread_rule_break(std::string_view message) {
  if (rule_breaks() == RuleBreaks::fail) fail_thread_rule(message);
  // A site repeats on every call of a busy road: tell it by its nearest
  // frames first, and walk and resolve the whole stack only for its first report.
  const boost::stacktrace::stacktrace nearest(/*skip=*/1, /*max_depth=*/kSiteFrames);
  std::vector<const void*> site;
  for (const auto& frame : nearest.as_vector()) site.push_back(frame.address());
  std::function<void(std::string_view)> log;
  {
    ReportState& state = report_state();
    std::lock_guard lock(state.mutex);
    if (!state.reported_sites.insert(std::move(site)).second) return;
    log = state.log;
  }
  const boost::stacktrace::stacktrace stack(/*skip=*/1, /*max_depth=*/64);
  const std::string report = fmt::format("{}\n{}", message, boost::stacktrace::to_string(stack));
  if (log) {
    log(report);
  } else {
    write_to_stderr(report);
  }
}

void set_thread_rule_log(std::function<void(std::string_view report)> log) {
  ReportState& state = report_state();
  std::lock_guard lock(state.mutex);
  state.log = std::move(log);
}

ScopedBlockingDisallowed::ScopedBlockingDisallowed() : previous_(std::exchange(blocking_disallowed, true)) {}
ScopedBlockingDisallowed::~ScopedBlockingDisallowed() { blocking_disallowed = previous_; }
ScopedBlockingAllowed::ScopedBlockingAllowed() : previous_(std::exchange(blocking_disallowed, false)) {}
ScopedBlockingAllowed::~ScopedBlockingAllowed() { blocking_disallowed = previous_; }

bool blocking_allowed() { return !blocking_disallowed; }

void check_blocking_allowed(std::string_view operation, std::string_view instead) {
  if (blocking_disallowed) {
    report_thread_rule_break(fmt::format(
        "{} would block a thread that must not block (a runtime worker or the main thread); {}", operation, instead));
  }
}

ThreadChecker::ThreadChecker() : thread_(std::this_thread::get_id()), runtime_(Runtime::current()) {
  if (runtime_ == nullptr) return;
  if (auto task = runtime_->running_task()) {
    in_task_ = true;
    task_ = std::move(task);
  }
}

bool ThreadChecker::is_owner() const {
  if (in_task_) {
    const auto task = task_.lock();
    return task && task->strand.running_in_this_thread();
  }
  return runtime_ != nullptr ? Runtime::current() == runtime_ : std::this_thread::get_id() == thread_;
}

void ThreadChecker::check(std::string_view object) const {
  if (!is_owner()) report_thread_rule_break(fmt::format("{} is used off the thread that owns it", object));
}

}  // namespace orvane::core::runtime
