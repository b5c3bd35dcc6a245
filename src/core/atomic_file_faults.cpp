#include "core/atomic_file_faults.h"

#include <atomic>

namespace orvane::core {

namespace {
// The step that fails (-1: none) and the errno it fails with.
std::atomic<int> active_step{-1};
std::atomic<int> active_errno{0};
}  // namespace

ScopedAtomicWriteFault::ScopedAtomicWriteFault(AtomicWriteStep step, std::errc error) {
  active_errno.store(static_cast<int>(error));
  active_step.store(static_cast<int>(step));
}

ScopedAtomicWriteFault::~ScopedAtomicWriteFault() {
  active_step.store(-1);
  active_errno.store(0);
}

int injected_atomic_write_fault(AtomicWriteStep step) {
  return active_step.load() == static_cast<int>(step) ? active_errno.load() : 0;
}

}  // namespace orvane::core
