/*
 * Applies the blocking check to file operations only where rule breaks fail; under `report` it
 * does nothing.
 */
#include "core/runtime/file_io_check.h"

#include "core/runtime/rule_breaks.h"
#include "core/runtime/thread_rules.h"

namespace orvane::core::runtime {

void check_file_io_allowed(std::string_view operation) {
  if (rule_breaks() == RuleBreaks::fail) check_blocking_allowed(operation, "run it through spawn_blocking");
}

}  // namespace orvane::core::runtime
