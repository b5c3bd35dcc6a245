#pragma once
// Which pixels a screenshot takes: the monitor under the cursor, or the
// window of a target application chosen from one snapshot of the window
// list. Blocking (the facility's calls): run on the blocking pool.
#include <span>

#include "core/result.h"
#include "input/focus_info.h"
#include "screenshot/capture_facility.h"

namespace orvane::screenshot {

// The monitor under the cursor, else the first listed monitor.
Result<RgbaImage> capture_monitor_under_cursor(CaptureFacility& facility);

// At least 81 x 81 client pixels (an unreadable size is unusable) and not
// minimised (unreadable counts as not).
bool is_usable_capture_window(const CaptureWindow& window);
// The foreground window first, then the larger client area, then the later in the list.
const CaptureWindow* pick_preferred_window(std::span<const CaptureWindow* const> windows);
// The largest client area, the later winning ties.
const CaptureWindow* largest_window(std::span<const CaptureWindow* const> windows);

// The window of `focus`. Strict (Total Recall): by window id, else within
// the process, never another application's window nor the screen. Lenient
// (the agent): id, process, titles and application names across all
// windows, and the monitor under the cursor when nothing matches.
Result<RgbaImage> match_capture_window(CaptureFacility& facility, const input::FocusInfo& focus, bool strict);

}  // namespace orvane::screenshot
