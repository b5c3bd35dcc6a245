// Compiled into every test program (an interface source of the test kit): a
// thread-rule break fails the test loudly, here and in every program the test
// starts, instead of being logged as the shipped app does.
#include <cstdlib>

namespace {

const bool rule_breaks_fail = [] { return ::setenv("ORVANE_THREAD_RULES", "fail", /*overwrite=*/1) == 0; }();

}  // namespace
