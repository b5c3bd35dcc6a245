#pragma once
// What a click on the tray icon does: the left button shows or hides the
// main window, the right button opens the tray-menu window upwards from the
// click point (there is no native menu). Main thread.
#include <optional>

#include "platform/tray.h"
#include "platform/window_system.h"

namespace orvane::app::shell {

inline constexpr double kTrayMenuHeight = 88;  // logical pixels

// The tray menu's top-left corner: its bottom-left corner at the click point.
// `scale_factor`: of the monitor under the click; nothing when unknown.
platform::PhysicalPosition tray_menu_position(double click_x, double click_y, std::optional<double> scale_factor);

void on_tray_menu_event(platform::WindowSystem& windows, const platform::TrayEvent& event);

}  // namespace orvane::app::shell
