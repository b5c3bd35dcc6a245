#pragma once
// Screen geometry shared by the window layer. Positions are physical pixels
// (what the display reports); sizes given to windows are logical pixels
// (physical divided by the monitor's scale factor) unless named physical.
#include <algorithm>
#include <cstdint>
#include <string>

namespace orvane::platform {

struct PhysicalPosition {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const PhysicalPosition&) const = default;
};

struct PhysicalSize {
  uint32_t width = 0;
  uint32_t height = 0;
  bool operator==(const PhysicalSize&) const = default;
};

struct LogicalSize {
  double width = 0;
  double height = 0;
  bool operator==(const LogicalSize&) const = default;
};

struct PhysicalRect {
  PhysicalPosition position;
  PhysicalSize size;
  bool contains(double x, double y) const {
    return x >= position.x && y >= position.y && x < position.x + static_cast<double>(size.width) &&
           y < position.y + static_cast<double>(size.height);
  }
  bool operator==(const PhysicalRect&) const = default;
};

struct Monitor {
  std::string name;
  PhysicalRect bounds;     // the whole monitor
  PhysicalRect work_area;  // the monitor minus panels and docks
  double scale_factor = 1.0;
  bool operator==(const Monitor&) const = default;
};

// `size` cut to `monitor`'s work area (logical pixels), so that a window
// made for that monitor keeps its edges and controls on the screen. A work
// area that reports no size leaves `size` as it is.
inline LogicalSize fit_work_area(LogicalSize size, const Monitor& monitor) {
  const double scale = monitor.scale_factor > 0 ? monitor.scale_factor : 1.0;
  const double width = monitor.work_area.size.width / scale;
  const double height = monitor.work_area.size.height / scale;
  if (width > 0) size.width = std::min(size.width, width);
  if (height > 0) size.height = std::min(size.height, height);
  return size;
}

}  // namespace orvane::platform
