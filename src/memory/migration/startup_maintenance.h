#pragma once
// The start-up maintenance of the memory folder: brings a folder of an older
// layout up to date once per process start, logging each step's outcome
// (a change at info, nothing to do at debug, a failure at warn) and going on
// whatever a step returns. Runs on its own thread; blocks on the disk.
#include <optional>
#include <string>

#include "core/events.h"

namespace orvane::memory {

// `preference`: the configured personal preference text when that feature is on.
// Emits "memory-changed" with an empty object only when the built-in notes changed.
void startup_maintenance(core::EventBus& events, const std::optional<std::string>& preference);

}  // namespace orvane::memory
