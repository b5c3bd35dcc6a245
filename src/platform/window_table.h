#pragma once
// The five windows of the front end, created hidden at start-up in this order.
// Every window is undecorated (the main window draws its own title bar), has
// no initial position (the shell places it) and starts invisible.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/geometry.h"

namespace orvane::platform {

struct Rgba {
  uint8_t red = 0, green = 0, blue = 0, alpha = 0xFF;
  bool operator==(const Rgba&) const = default;
};

struct WindowSpec {
  std::string_view label;
  std::string_view page;  // path in the embedded asset table, without the leading "/"
  std::string_view title;
  LogicalSize size;
  std::optional<LogicalSize> min_size;
  bool resizable = false;
  bool transparent = false;       // no background of its own: only what the page paints shows
  bool always_on_top = false;
  bool skip_taskbar = false;
  bool focusable = true;          // false: never takes the keyboard focus, also when clicked
  bool shadow = false;
  std::optional<Rgba> background;  // painted before the page has painted
  bool drag_drop_enabled = false;  // true: the window layer takes file drops, not the page
  // Hidden a while, its page's web process collects its script heap and
  // gives back the memory it freed: for a window closed to the tray with a
  // page that drops what it keeps only for showing.
  bool gives_memory_back_hidden = false;
};

inline constexpr std::string_view kMainWindow = "main";
inline constexpr std::string_view kOverlayWindow = "overlay";
inline constexpr std::string_view kTrayMenuWindow = "tray-menu";
inline constexpr std::string_view kNotificationWindow = "notification";
inline constexpr std::string_view kAgentLogWindow = "agent-log";

// main, overlay, tray-menu, notification, agent-log.
std::span<const WindowSpec> window_table();

}  // namespace orvane::platform
