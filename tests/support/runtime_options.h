#pragma once
// A runtime of two workers: the test's task and the fake server it talks to
// each get one.
#include "core/runtime/runtime.h"

namespace orvane::test {

inline core::runtime::RuntimeOptions two_workers() { return {.worker_threads = 2}; }

}  // namespace orvane::test
