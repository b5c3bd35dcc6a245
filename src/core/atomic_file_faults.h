#pragma once
// Test seam: makes every atomic write in the process fail at one step while
// the object lives, so tests can show that an interrupted write leaves the old
// file intact and no temporary file behind. A failed write step writes half of
// the content first, as a full disk would.
#include <system_error>

#include "core/atomic_file.h"

namespace orvane::core {

class ScopedAtomicWriteFault {
 public:
  explicit ScopedAtomicWriteFault(AtomicWriteStep step, std::errc error = std::errc::no_space_on_device);
  ~ScopedAtomicWriteFault();
  ScopedAtomicWriteFault(const ScopedAtomicWriteFault&) = delete;
  ScopedAtomicWriteFault& operator=(const ScopedAtomicWriteFault&) = delete;
};

// The errno to fail `step` with, or 0 when no fault is set for it.
int injected_atomic_write_fault(AtomicWriteStep step);

}  // namespace orvane::core
