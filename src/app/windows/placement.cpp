/*
 * Turns a monitor's work area into the overlay's physical top-left corner and picks the monitor to
 * use. The two steps are independent: a caller finds the monitor first and then asks for the
 * position on it.
 */
#include "app/windows/placement.h"

#include <cmath>
#include <limits>

#include "app/log_target.h"
#include "log/log.h"

namespace orvane::app::windows {

int32_t to_physical_coordinate(double value) {
  // NaN would fail both range comparisons below and reach the cast, which is undefined for it.
  if (std::isnan(value)) return 0;
  constexpr double kMin = std::numeric_limits<int32_t>::min();
  constexpr double kMax = std::numeric_limits<int32_t>::max();
  if (value <= kMin) return std::numeric_limits<int32_t>::min();
  if (value >= kMax) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(value);  // truncates toward zero
}

platform::PhysicalPosition overlay_position_on(const platform::Monitor& monitor) {
  const auto& work = monitor.work_area;
  const double s = monitor.scale_factor;
  // The logical size is scaled before centring: a 1920x1040 work area at the origin with scale 1.5
  // makes the overlay 240x105, so x is 840 and y is 935.
  const double x = work.position.x + (static_cast<double>(work.size.width) - kOverlaySize.width * s) / 2;
  const double y = work.position.y + static_cast<double>(work.size.height) - kOverlaySize.height * s;
  return {to_physical_coordinate(x), to_physical_coordinate(y)};
}

Result<platform::Monitor> monitor_under_cursor(platform::WindowSystem& windows, const MonitorSearchTexts& texts) {
  // A failed cursor read, a failed lookup and a lookup that finds nothing each log their own text
  // and fall through to the primary monitor.
  if (auto cursor = windows.cursor_position(); !cursor) {
    log::warn(kLogTarget, "{}{}{}", texts.cursor_failed, cursor.error(), texts.cursor_failed_tail);
  } else if (auto monitor = windows.monitor_from_point(cursor->x, cursor->y); !monitor) {
    log::warn(kLogTarget, "{}{}{}", texts.point_failed, monitor.error(), texts.point_failed_tail);
  } else if (!*monitor) {
    log::warn(kLogTarget, "{}", texts.no_monitor_at_cursor);
  } else {
    return **monitor;
  }
  auto primary = windows.primary_monitor();
  if (!primary) return fail("Failed to get primary monitor: " + primary.error());
  if (!*primary) return fail("No primary monitor available");
  return **primary;
}

}  // namespace orvane::app::windows
