#pragma once
// In-memory windows and screen for tests without a display. Windows keep
// what they were asked (position, size, visibility ...) and record every
// request in order; any request can be made to fail; delivered events are
// recorded. run_on_main, and work awaited on main_thread(), run at once on
// the calling thread. As on the desktop, a synchronous window call from a
// thread that must not block (a runtime task) fails loudly.
#include <map>
#include <mutex>
#include <span>

#include "platform_fake/immediate_main_thread.h"
#include "platform/window_system.h"
#include "platform/window_table.h"

namespace orvane::platform::fake {

struct DeliveredEvent {
  std::optional<std::string> window_label;  // nothing: every window
  std::string name;
  std::string payload_json;
  bool operator==(const DeliveredEvent&) const = default;
};

class FakeWindowSystem;

class FakeWindow final : public Window {
 public:
  // `screen`: the monitor the window is made for, which fits its minimum.
  FakeWindow(FakeWindowSystem& system, const WindowSpec& definition, const std::optional<Monitor>& screen);

  const std::string& label() const override { return label_; }
  Result<void> show() override;
  Result<void> hide() override;
  Result<bool> is_visible() override;
  Result<void> set_focus() override;
  Result<bool> is_focused() override;
  // The fake's user is never typing: it takes the focus at once.
  Result<void> take_focus_until_hidden(std::chrono::milliseconds after_idle) override;
  Result<bool> hand_focus_back(std::chrono::milliseconds after_idle) override;
  Result<void> minimize() override;
  Result<void> unminimize() override;
  Result<bool> is_minimized() override;
  Result<void> maximize() override;
  Result<void> unmaximize() override;
  Result<bool> is_maximized() override;
  Result<void> center() override;
  Result<void> start_dragging() override;
  Result<void> close() override;
  Result<void> set_position(PhysicalPosition position) override;
  Result<PhysicalPosition> outer_position() override;
  Result<PhysicalPosition> inner_position() override;
  Result<void> set_size(LogicalSize size) override;
  Result<PhysicalSize> inner_size() override;
  Result<PhysicalSize> outer_size() override;
  Result<double> scale_factor() override;
  Result<std::optional<LogicalSize>> min_size() override;
  Result<std::optional<Monitor>> current_monitor() override;
  Result<void> set_theme(std::optional<Theme> theme) override;
  Result<Theme> theme() override;
  Result<void> set_background_color(Rgba color) override;
  Result<void> set_always_on_top(bool on) override;
  Result<void> set_ignore_cursor_events(bool ignore) override;

  // Test controls and state.
  void fail(std::string operation, std::string error);  // every later `operation` fails with `error`
  std::vector<std::string> requests() const;            // "show", "set_position 10,20", ...
  bool visible() const;
  bool focused() const;
  bool minimized() const;
  bool always_on_top() const;
  bool ignores_cursor_events() const;
  PhysicalPosition position() const;
  LogicalSize logical_size() const;
  std::optional<Theme> own_theme() const;
  std::optional<Rgba> background() const;
  void set_minimized(bool minimized);

 private:
  Result<void> record(const std::string& operation, const std::string& request);
  PhysicalRect rect_locked() const;

  FakeWindowSystem& system_;
  std::string label_;
  mutable std::mutex mutex_;
  std::map<std::string, std::string> failures_;
  std::vector<std::string> requests_;
  bool visible_ = false, focused_ = false, minimized_ = false, maximized_ = false;
  bool took_focus_ = false;  // by take_focus_until_hidden, since shown
  bool always_on_top_ = false, ignore_cursor_ = false;
  PhysicalPosition position_;
  LogicalSize size_;
  std::optional<LogicalSize> min_size_;
  std::optional<Theme> theme_;
  std::optional<Rgba> background_;
};

class FakeWindowSystem final : public WindowSystem {
 public:
  // One 1920 x 1080 monitor at scale 1 with a 40-pixel panel at the bottom.
  FakeWindowSystem();
  // Creates hidden windows for `specs` (the window table when empty), for the primary monitor.
  void create_windows(std::span<const WindowSpec> specs = window_table());
  void remove_window(std::string_view label);

  std::shared_ptr<Window> window(std::string_view label) override;
  std::shared_ptr<FakeWindow> fake_window(std::string_view label);
  std::vector<std::string> window_labels() override;
  Result<PhysicalPosition> cursor_position() override;
  Result<std::optional<Monitor>> monitor_from_point(double x, double y) override;
  Result<std::optional<Monitor>> primary_monitor() override;
  Result<std::vector<Monitor>> available_monitors() override;
  Result<std::optional<PhysicalRect>> focused_window_area() override;
  core::runtime::MainThread& main_thread() override { return main_thread_; }
  Result<void> run_on_main(std::function<void()> task) override;
  void set_window_event_handler(WindowEventHandler handler) override;
  Result<void> deliver(const std::optional<std::string>& window_label, std::string_view event_name,
                       std::string_view payload_json) override;

  // Test controls.
  void set_monitors(std::vector<Monitor> monitors, std::optional<size_t> primary = 0);
  void set_cursor(Result<PhysicalPosition> position);
  void set_focused_window_area(std::optional<PhysicalRect> area);  // none at first
  void set_system_theme(Theme theme);  // light at first
  void fail_monitor_from_point(std::optional<std::string> error);
  void fail_primary_monitor(std::optional<std::string> error);
  // Raises a window event the way the desktop would (the close button, focus ...).
  WindowEvent raise(std::string_view label, WindowEventKind kind);
  std::vector<DeliveredEvent> delivered() const;

 private:
  friend class FakeWindow;
  // The desktop's rule for a synchronous window call off the main thread.
  void check_synchronous_call() const;
  std::vector<Monitor> monitors_locked_copy() const;
  Theme system_theme() const;

  ImmediateMainThread main_thread_;
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<FakeWindow>, std::less<>> windows_;
  std::vector<Monitor> monitors_;
  std::optional<size_t> primary_ = 0;
  Result<PhysicalPosition> cursor_ = PhysicalPosition{960, 540};
  std::optional<PhysicalRect> focused_area_;
  Theme system_theme_ = Theme::light;
  std::optional<std::string> monitor_from_point_error_;
  std::optional<std::string> primary_error_;
  WindowEventHandler handler_;
  std::vector<DeliveredEvent> delivered_;
};

}  // namespace orvane::platform::fake
