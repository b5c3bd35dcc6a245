#pragma once
// The blocking check of core's file helpers (read_file.h, write_fd.h,
// atomic_file.h): a file read or write on a runtime worker or the main thread
// stalls every task behind it while the disk answers.
//
// It counts where tests run (ORVANE_THREAD_RULES=fail: the test kit, the test
// scripts and CI, with and without the sanitizers), where it fails the call
// at once. The app a user runs skips it: it guards how the code is written,
// which those runs pin, and a read or write that slips through costs a worker
// a moment, not the user's dictation.
#include <string_view>

namespace orvane::core::runtime {

// `operation` names the call for the failure ("a file read").
void check_file_io_allowed(std::string_view operation);

}  // namespace orvane::core::runtime
