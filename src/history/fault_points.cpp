/*
 * Keeps one process-wide hook in an atomic pointer and calls it, when set, at named points.
 */
#include "history/fault_points.h"

#include <atomic>

namespace orvane::history {

namespace {
std::atomic<FaultHook> installed_hook{nullptr};
}

void set_fault_hook(FaultHook hook) { installed_hook.store(hook); }

void fault_point(std::string_view point) {
  // Loaded once, so a hook cleared meanwhile cannot turn into a call through null.
  if (FaultHook hook = installed_hook.load()) hook(point);
}

}  // namespace orvane::history
