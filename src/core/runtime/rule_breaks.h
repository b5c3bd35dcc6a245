#pragma once
// How a broken thread rule (core/runtime/thread_rules.h) is reported.
//
// - Where tests run (ORVANE_THREAD_RULES=fail in the environment, which the
//   test kit and the test scripts set), it ends the process at once with a
//   message naming the call and what to use instead.
// - In the app a user runs, it is logged with a stack, once per call site,
//   and the call goes ahead: no internal check may end a user's dictation.
//
// check_blocking_allowed and ThreadChecker::check report this way. A check
// placed in a helper (a file read, a wait) is one line:
//   check_blocking_allowed("a file read", "run it through spawn_blocking");
// fail_thread_rule stays for the few breaks the process cannot carry on
// from (it would deadlock or crash next).
#include <functional>
#include <string_view>

namespace orvane::core::runtime {

// Reports a broken rule the process can carry on from (see above).
void report_thread_rule_break(std::string_view message);

enum class RuleBreaks { fail, report };
// The handling in force: ORVANE_THREAD_RULES=fail gives `fail`, anything else
// `report`. The tests of the reporting itself choose with set_rule_breaks.
RuleBreaks rule_breaks();
void set_rule_breaks(RuleBreaks handling);

// Where the app's reports go (one text: the message, then the stack);
// standard error until set. The logging facility sets it when installed.
void set_thread_rule_log(std::function<void(std::string_view report)> log);

}  // namespace orvane::core::runtime
