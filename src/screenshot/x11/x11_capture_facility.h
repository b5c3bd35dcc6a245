#pragma once
// The capture facility on the X11 desktop: RandR monitors, EWMH window
// lists and MIT-SHM pixel reads, on a connection of its own behind a mutex.
// Without a compositing manager a covered window has no pixels of its own;
// a strict capture of one fails ("window is covered").
#include <memory>

#include "core/result.h"
#include "screenshot/capture_facility.h"

namespace orvane::screenshot {

// Fails when no X display can be opened.
Result<std::unique_ptr<CaptureFacility>> open_x11_capture_facility();

// A facility whose every call fails with `reason` (no display on this desktop).
std::unique_ptr<CaptureFacility> unavailable_capture_facility(std::string reason);

}  // namespace orvane::screenshot
