#pragma once
// What screenshots need of the desktop: its monitors, the cursor, the
// top-level windows with what matching reads of them, and the pixels of a
// monitor or a window. The X11 form is x11_capture_facility.h; tests use an
// in-memory one. Calls block (X round trips, pixel copies): callers run
// them on the blocking pool. Any thread may call; implementations serialise
// their own connection.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "screenshot/rgba_image.h"

namespace orvane::screenshot {

struct ScreenPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

struct MonitorInfo {
  std::uint32_t id = 0;  // the facility's own handle
  std::int32_t x = 0;    // physical pixels on the virtual screen
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// A top-level window as the list shows it. Anything the desktop could not
// say is absent.
struct CaptureWindow {
  std::uint32_t id = 0;                    // the window_id of FocusInfo
  std::optional<std::string> title{};      // none: unreadable ("Unknown" in texts)
  std::optional<std::string> app_name{};   // the executable's base name
  std::optional<std::uint32_t> pid{};
  std::optional<std::uint32_t> width{};    // client area, pixels
  std::optional<std::uint32_t> height{};
  std::optional<bool> minimised{};
  std::optional<bool> foreground{};
};

class CaptureFacility {
 public:
  virtual ~CaptureFacility() = default;

  // Primary first, then the others in the desktop's order.
  virtual Result<std::vector<MonitorInfo>> monitors() = 0;
  virtual Result<ScreenPoint> cursor_position() = 0;
  // The monitor that contains `point`; an error when none does.
  virtual Result<MonitorInfo> monitor_at(ScreenPoint point) = 0;
  virtual Result<RgbaImage> capture_monitor(const MonitorInfo& monitor) = 0;
  // The visible top-level windows, top of the stack first, without this
  // process's own, the desktop, windows of other workspaces, windows with an
  // empty frame or no class, and untitled utility windows.
  virtual Result<std::vector<CaptureWindow>> windows() = 0;
  // The window's own pixels. `strict`: never another window's pixels (a
  // covered window without a compositor fails); otherwise what the screen
  // shows in the window's rectangle may do.
  virtual Result<RgbaImage> capture_window(const CaptureWindow& window, bool strict) = 0;
};

}  // namespace orvane::screenshot
