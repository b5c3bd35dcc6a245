#pragma once
// Where the small always-on-top windows go. The overlay sits at the bottom
// centre of the work area of the monitor under the cursor; the agent log and
// the notification card stand just above it. Positions are physical pixels.
#include <cstdint>
#include <string>

#include "core/result.h"
#include "platform/window_system.h"

namespace orvane::app::windows {

inline constexpr platform::LogicalSize kOverlaySize{160, 70};
// Where the overlay and the agent log wait while they are not needed: shown, out of sight.
inline constexpr platform::PhysicalPosition kOffscreenPosition{-10000, -10000};

// Truncates toward zero into the 32-bit range; a value that is not a number becomes 0.
int32_t to_physical_coordinate(double value);

// The overlay's top-left corner on a monitor: bottom centre of its work area.
platform::PhysicalPosition overlay_position_on(const platform::Monitor& monitor);

// Log texts of the monitor search; each is followed by the error where it has one.
struct MonitorSearchTexts {
  std::string cursor_failed;       // then the error and `cursor_failed_tail`
  std::string cursor_failed_tail;
  std::string point_failed;        // then the error and `point_failed_tail`
  std::string point_failed_tail;
  std::string no_monitor_at_cursor;
};

// The monitor under the mouse cursor, else the primary monitor (logging why
// at warning level). Fails with "No primary monitor available" or
// "Failed to get primary monitor: <error>".
Result<platform::Monitor> monitor_under_cursor(platform::WindowSystem& windows, const MonitorSearchTexts& texts);

}  // namespace orvane::app::windows
