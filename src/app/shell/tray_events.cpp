#include "app/shell/tray_events.h"

#include "app/windows/placement.h"
#include "platform/window_table.h"

namespace orvane::app::shell {

namespace {

void toggle_main_window(platform::WindowSystem& windows) {
  auto main = windows.window(platform::kMainWindow);
  if (!main) return;
  if (auto visible = main->is_visible(); visible && *visible) {
    (void)main->hide();
    return;
  }
  (void)main->show();
  (void)main->unminimize();
  (void)main->set_focus();
}

void toggle_tray_menu(platform::WindowSystem& windows, const platform::TrayEvent& event) {
  auto menu = windows.window(platform::kTrayMenuWindow);
  if (!menu) return;
  if (auto visible = menu->is_visible(); visible && *visible) {
    (void)menu->hide();
    return;
  }
  std::optional<double> scale;
  if (auto monitor = windows.monitor_from_point(event.x, event.y); monitor && *monitor) scale = (*monitor)->scale_factor;
  (void)menu->set_position(tray_menu_position(event.x, event.y, scale));
  (void)menu->show();
  (void)menu->set_focus();
}

}  // namespace

platform::PhysicalPosition tray_menu_position(double click_x, double click_y, std::optional<double> scale_factor) {
  const int32_t height = scale_factor ? windows::to_physical_coordinate(kTrayMenuHeight * *scale_factor)
                                      : static_cast<int32_t>(kTrayMenuHeight);
  return {windows::to_physical_coordinate(click_x), windows::to_physical_coordinate(click_y - height)};
}

void on_tray_menu_event(platform::WindowSystem& windows, const platform::TrayEvent& event) {
  if (event.kind != platform::TrayEventKind::click || event.state != platform::ButtonState::released) return;
  if (event.button == platform::MouseButton::left) toggle_main_window(windows);
  if (event.button == platform::MouseButton::right) toggle_tray_menu(windows, event);
}

}  // namespace orvane::app::shell
