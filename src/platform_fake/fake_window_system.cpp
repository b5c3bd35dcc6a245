/*
 * Simulates windows, monitors, themes and window events in memory, so window code can run without
 * a desktop. Operations on a window pass through record(), which checks the calling thread, logs
 * the request and returns a scripted failure before the window's state changes. The window system
 * owns the windows by label together with the monitors and the system theme, and windows fetch
 * copies of these before taking their own lock. Window events go through raise(), which runs the
 * handler on the fake main thread and then removes a window whose close request was not prevented.
 */
#include "platform_fake/fake_window_system.h"

#include <fmt/format.h>

#include <cmath>

#include "platform/default_close.h"

namespace orvane::platform::fake {

namespace {

// The monitor sharing most area with `rect`, else the first one.
std::optional<Monitor> monitor_for(const std::vector<Monitor>& monitors, const PhysicalRect& rect) {
  // Starting below zero lets the first monitor win with an overlap of 0, which gives the fallback
  // for a rectangle that is off every screen. The strict comparison keeps the earlier monitor on a
  // tie, and an empty list yields nullopt.
  std::optional<Monitor> best;
  double best_overlap = -1;
  for (const Monitor& monitor : monitors) {
    const auto& m = monitor.bounds;
    // The sums are done in double because adding an unsigned size to a negative position would
    // wrap around. For a 100x50 rectangle at (1900, 0) and two 1920x1080 monitors side by side,
    // the first gets min(2000, 1920) - 1900 = 20 wide, area 1000, and the second 80 wide, area
    // 4000, so the second wins.
    const double width = std::min<double>(rect.position.x + double(rect.size.width), m.position.x + double(m.size.width)) -
                         std::max<double>(rect.position.x, m.position.x);
    const double height =
        std::min<double>(rect.position.y + double(rect.size.height), m.position.y + double(m.size.height)) -
        std::max<double>(rect.position.y, m.position.y);
    // Each side is clamped on its own: a rectangle apart in both directions has two negative
    // sides, whose product would look like a real overlap.
    const double overlap = std::max(0.0, width) * std::max(0.0, height);
    if (overlap > best_overlap) {
      best_overlap = overlap;
      best = monitor;
    }
  }
  return best;
}

}  // namespace

// Keeps a reference to the system, which must outlive the window's use of it. Without a screen the
// minimum size is taken from the spec unchanged.
FakeWindow::FakeWindow(FakeWindowSystem& system, const WindowSpec& definition, const std::optional<Monitor>& screen)
    : system_(system), label_(definition.label), always_on_top_(definition.always_on_top), size_(definition.size) {
  if (definition.min_size) min_size_ = screen ? fit_work_area(*definition.min_size, *screen) : *definition.min_size;
}

// `operation` is the bare method name that failures are looked up by, while `request` is the
// logged text and may carry arguments, as in "set_position 100,200". The request is logged even if
// it then fails. The lock is released on return, so callers lock again before touching state.
Result<void> FakeWindow::record(const std::string& operation, const std::string& request) {
  system_.check_synchronous_call();
  std::lock_guard lock(mutex_);
  requests_.push_back(request);
  if (auto it = failures_.find(operation); it != failures_.end()) return orvane::fail(it->second);
  return {};
}

// The caller must hold mutex_; this function does not take it.
PhysicalRect FakeWindow::rect_locked() const {
  return {position_, {static_cast<uint32_t>(size_.width), static_cast<uint32_t>(size_.height)}};
}

// Defines an action whose name serves as both failure key and logged request. The body runs under
// the lock, and only when no failure is scripted. It is a single macro argument, so it may hold
// several statements separated by semicolons but no bare comma.
#define FAKE_ACTION(name, body)                               \
  Result<void> FakeWindow::name() {                           \
    if (auto result = record(#name, #name); !result) return result; \
    std::lock_guard lock(mutex_);                             \
    body;                                                     \
    return {};                                                \
  }
// Focus depends on visibility: hide() drops it along with the took_focus_ mark, and set_focus() on
// a hidden window succeeds but leaves it unfocused.
FAKE_ACTION(show, visible_ = true)
FAKE_ACTION(hide, visible_ = false; focused_ = false; took_focus_ = false)
FAKE_ACTION(set_focus, focused_ = visible_)
Result<void> FakeWindow::take_focus_until_hidden(std::chrono::milliseconds) {
  if (auto result = record("take_focus_until_hidden", "take_focus_until_hidden"); !result) return result;
  std::lock_guard lock(mutex_);
  focused_ = visible_;
  took_focus_ = visible_;
  return {};
}
Result<bool> FakeWindow::hand_focus_back(std::chrono::milliseconds) {
  if (auto result = record("hand_focus_back", "hand_focus_back"); !result) return orvane::fail(result.error());
  std::lock_guard lock(mutex_);
  focused_ = false;
  // True only if the window is visible and got its focus through take_focus_until_hidden(); focus
  // from set_focus() alone does not count.
  return visible_ && took_focus_;
}
// The minimized and maximized flags are independent of each other and of visibility and focus.
// start_dragging() changes nothing and is only logged.
FAKE_ACTION(minimize, minimized_ = true)
FAKE_ACTION(unminimize, minimized_ = false)
FAKE_ACTION(maximize, maximized_ = true)
FAKE_ACTION(unmaximize, maximized_ = false)
FAKE_ACTION(start_dragging, (void)0)
#undef FAKE_ACTION

#define FAKE_QUERY(type, name, expression)                           \
  Result<type> FakeWindow::name() {                                  \
    if (auto result = record(#name, #name); !result) return orvane::fail(result.error()); \
    std::lock_guard lock(mutex_);                                    \
    return expression;                                               \
  }
FAKE_QUERY(bool, is_visible, visible_)
FAKE_QUERY(bool, is_focused, focused_)
FAKE_QUERY(bool, is_minimized, minimized_)
FAKE_QUERY(bool, is_maximized, maximized_)
FAKE_QUERY(PhysicalPosition, outer_position, position_)
FAKE_QUERY(PhysicalPosition, inner_position, position_)
#undef FAKE_QUERY

Result<void> FakeWindow::center() {
  if (auto result = record("center", "center"); !result) return result;
  // Copied before locking the window, so the system's lock is not taken while this one is held.
  const auto monitors = system_.monitors_locked_copy();
  std::lock_guard lock(mutex_);
  if (auto monitor = monitor_for(monitors, rect_locked())) {
    const auto& work = monitor->work_area;
    const double s = monitor->scale_factor;
    // The logical size times the scale gives physical pixels to centre in the work area. On the
    // default 1920x1040 work area at scale 1, a 1200x780 window lands at (360, 130). With no
    // monitors the position stays as it is and the call still succeeds.
    position_ = {static_cast<int32_t>(work.position.x + (work.size.width - size_.width * s) / 2),
                 static_cast<int32_t>(work.position.y + (work.size.height - size_.height * s) / 2)};
  }
  return {};
}

Result<void> FakeWindow::close() {
  if (auto result = record("close", "close"); !result) return result;
  // Only asks for the close: whether the window goes away is decided in raise() by the event's
  // prevent_close.
  system_.raise(label_, WindowEventKind::close_requested);
  return {};
}

Result<void> FakeWindow::set_position(PhysicalPosition position) {
  if (auto result = record("set_position", fmt::format("set_position {},{}", position.x, position.y)); !result) {
    return result;
  }
  std::lock_guard lock(mutex_);
  position_ = position;
  return {};
}

Result<void> FakeWindow::set_size(LogicalSize size) {
  if (auto result = record("set_size", fmt::format("set_size {}x{}", size.width, size.height)); !result) {
    return result;
  }
  std::lock_guard lock(mutex_);
  // Stored as given; min_size_ is not applied here.
  size_ = size;
  return {};
}

Result<PhysicalSize> FakeWindow::inner_size() {
  if (auto result = record("inner_size", "inner_size"); !result) return orvane::fail(result.error());
  // Called before locking because scale_factor() locks the window itself. It also logs, so one
  // inner_size() call adds "inner_size", "scale_factor" and "current_monitor" to the requests. If
  // the scale lookup fails, 1.0 is used.
  auto scale = scale_factor();
  std::lock_guard lock(mutex_);
  const double s = scale.value_or(1.0);
  return PhysicalSize{static_cast<uint32_t>(std::lround(size_.width * s)),
                      static_cast<uint32_t>(std::lround(size_.height * s))};
}

// The fake has no frame, so both sizes agree. The call is logged as "inner_size" and fails under
// that key.
Result<PhysicalSize> FakeWindow::outer_size() { return inner_size(); }

Result<std::optional<LogicalSize>> FakeWindow::min_size() {
  if (auto result = record("min_size", "min_size"); !result) return orvane::fail(result.error());
  std::lock_guard lock(mutex_);
  return min_size_;
}

Result<double> FakeWindow::scale_factor() {
  if (auto result = record("scale_factor", "scale_factor"); !result) return orvane::fail(result.error());
  auto monitor = current_monitor();
  // Falls back to 1.0 both when current_monitor() fails and when there is no monitor.
  return monitor && *monitor ? (*monitor)->scale_factor : 1.0;
}

Result<std::optional<Monitor>> FakeWindow::current_monitor() {
  if (auto result = record("current_monitor", "current_monitor"); !result) return orvane::fail(result.error());
  const auto monitors = system_.monitors_locked_copy();
  std::lock_guard lock(mutex_);
  return monitor_for(monitors, rect_locked());
}

Result<void> FakeWindow::set_theme(std::optional<Theme> theme) {
  // nullopt means following the system and is logged as "system".
  const char* name = !theme ? "system" : *theme == Theme::dark ? "dark" : "light";
  if (auto result = record("set_theme", fmt::format("set_theme {}", name)); !result) return result;
  std::lock_guard lock(mutex_);
  theme_ = theme;
  return {};
}

Result<Theme> FakeWindow::theme() {
  if (auto result = record("theme", "theme"); !result) return orvane::fail(result.error());
  const Theme system_theme = system_.system_theme();
  std::lock_guard lock(mutex_);
  // The window's own theme wins; otherwise the system theme at the time of the call is returned,
  // so later system changes show through.
  return theme_.value_or(system_theme);
}

Result<void> FakeWindow::set_background_color(Rgba color) {
  // Two uppercase hex digits per channel, alpha last: Rgba{0xF2, 0xF3, 0xF5, 0xFF} is logged as
  // "#F2F3F5FF".
  const auto request = fmt::format("set_background_color #{:02X}{:02X}{:02X}{:02X}", color.red, color.green,
                                   color.blue, color.alpha);
  if (auto result = record("set_background_color", request); !result) return result;
  std::lock_guard lock(mutex_);
  background_ = color;
  return {};
}

Result<void> FakeWindow::set_always_on_top(bool on) {
  if (auto result = record("set_always_on_top", fmt::format("set_always_on_top {}", on)); !result) return result;
  std::lock_guard lock(mutex_);
  always_on_top_ = on;
  return {};
}

Result<void> FakeWindow::set_ignore_cursor_events(bool ignore) {
  if (auto result = record("set_ignore_cursor_events", fmt::format("set_ignore_cursor_events {}", ignore)); !result) {
    return result;
  }
  std::lock_guard lock(mutex_);
  ignore_cursor_ = ignore;
  return {};
}

// The failure applies to each later call of that operation, not just the next one; a second fail()
// for the same operation replaces the text. This member hides the free function of the same name,
// which is why the methods above write orvane::fail.
void FakeWindow::fail(std::string operation, std::string error) {
  std::lock_guard lock(mutex_);
  failures_[std::move(operation)] = std::move(error);
}

std::vector<std::string> FakeWindow::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

// These accessors bypass record(): they log nothing and ignore scripted failures, so a test can
// inspect the window without disturbing requests().
bool FakeWindow::visible() const { std::lock_guard lock(mutex_); return visible_; }
bool FakeWindow::focused() const { std::lock_guard lock(mutex_); return focused_; }
bool FakeWindow::minimized() const { std::lock_guard lock(mutex_); return minimized_; }
bool FakeWindow::always_on_top() const { std::lock_guard lock(mutex_); return always_on_top_; }
bool FakeWindow::ignores_cursor_events() const { std::lock_guard lock(mutex_); return ignore_cursor_; }
PhysicalPosition FakeWindow::position() const { std::lock_guard lock(mutex_); return position_; }
LogicalSize FakeWindow::logical_size() const { std::lock_guard lock(mutex_); return size_; }
std::optional<Theme> FakeWindow::own_theme() const { std::lock_guard lock(mutex_); return theme_; }
std::optional<Rgba> FakeWindow::background() const { std::lock_guard lock(mutex_); return background_; }
// Changes the state without a logged request, as if it happened from outside the program.
void FakeWindow::set_minimized(bool minimized) { std::lock_guard lock(mutex_); minimized_ = minimized; }

// Starts with one 1920x1080 monitor at scale 1.0 whose work area is 40 pixels shorter at the
// bottom.
FakeWindowSystem::FakeWindowSystem()
    : monitors_{Monitor{"fake", {{0, 0}, {1920, 1080}}, {{0, 0}, {1920, 1040}}, 1.0}} {}

void FakeWindowSystem::create_windows(std::span<const WindowSpec> specs) {
  std::lock_guard lock(mutex_);
  std::optional<Monitor> screen;
  // The index is checked here because set_monitors() stores it unchecked. Without a valid primary
  // monitor, minimum sizes are not fitted to a screen.
  if (primary_ && *primary_ < monitors_.size()) screen = monitors_[*primary_];
  for (const WindowSpec& definition : specs) {
    // A label that already exists gets a new window; holders of the old pointer keep the old
    // object.
    windows_[std::string(definition.label)] = std::make_shared<FakeWindow>(*this, definition, screen);
  }
}

void FakeWindowSystem::remove_window(std::string_view label) {
  std::lock_guard lock(mutex_);
  // Only the map's reference is dropped, so a window still held elsewhere lives on but can no
  // longer be looked up. An unknown label is ignored.
  if (auto it = windows_.find(label); it != windows_.end()) windows_.erase(it);
}

std::shared_ptr<Window> FakeWindowSystem::window(std::string_view label) { return fake_window(label); }

std::shared_ptr<FakeWindow> FakeWindowSystem::fake_window(std::string_view label) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second;
}

std::vector<std::string> FakeWindowSystem::window_labels() {
  std::lock_guard lock(mutex_);
  std::vector<std::string> labels;
  for (const auto& [label, window] : windows_) labels.push_back(label);
  return labels;
}

Result<PhysicalPosition> FakeWindowSystem::cursor_position() {
  check_synchronous_call();
  std::lock_guard lock(mutex_);
  // The stored value is itself a Result, so set_cursor() can script either a position or an error.
  return cursor_;
}

Result<std::optional<PhysicalRect>> FakeWindowSystem::focused_window_area() {
  check_synchronous_call();
  std::lock_guard lock(mutex_);
  return focused_area_;
}

void FakeWindowSystem::set_focused_window_area(std::optional<PhysicalRect> area) {
  std::lock_guard lock(mutex_);
  focused_area_ = area;
}

Result<std::optional<Monitor>> FakeWindowSystem::monitor_from_point(double x, double y) {
  check_synchronous_call();
  std::lock_guard lock(mutex_);
  if (monitor_from_point_error_) return fail(*monitor_from_point_error_);
  // Tests the full bounds, not the work area, and the first match wins. A point outside all
  // monitors is a success with an empty optional, unlike the scripted error above.
  for (const Monitor& monitor : monitors_) {
    if (monitor.bounds.contains(x, y)) return std::optional<Monitor>(monitor);
  }
  return std::optional<Monitor>();
}

Result<std::optional<Monitor>> FakeWindowSystem::primary_monitor() {
  check_synchronous_call();
  std::lock_guard lock(mutex_);
  if (primary_error_) return fail(*primary_error_);
  // A missing or out-of-range primary index reads as "no primary monitor", not as an error.
  if (!primary_ || *primary_ >= monitors_.size()) return std::optional<Monitor>();
  return std::optional<Monitor>(monitors_[*primary_]);
}

Result<std::vector<Monitor>> FakeWindowSystem::available_monitors() {
  check_synchronous_call();
  return monitors_locked_copy();
}

Result<void> FakeWindowSystem::run_on_main(std::function<void()> task) {
  (void)main_thread_.post(std::move(task));
  return {};
}

void FakeWindowSystem::set_window_event_handler(WindowEventHandler handler) {
  std::lock_guard lock(mutex_);
  handler_ = std::move(handler);
}

Result<void> FakeWindowSystem::deliver(const std::optional<std::string>& window_label, std::string_view event_name,
                                       std::string_view payload_json) {
  std::lock_guard lock(mutex_);
  // A missing label and an empty one both mean every window and are stored as nullopt, so tests
  // have one form to compare. The label is not checked against the existing windows.
  const bool to_all = !window_label || window_label->empty();
  delivered_.push_back({to_all ? std::nullopt : window_label, std::string(event_name), std::string(payload_json)});
  return {};
}

void FakeWindowSystem::set_monitors(std::vector<Monitor> monitors, std::optional<size_t> primary) {
  // Affects later lookups only: existing windows keep their position and the minimum size fitted
  // when they were created.
  std::lock_guard lock(mutex_);
  monitors_ = std::move(monitors);
  primary_ = primary;
}

void FakeWindowSystem::set_cursor(Result<PhysicalPosition> position) {
  std::lock_guard lock(mutex_);
  cursor_ = std::move(position);
}

void FakeWindowSystem::set_system_theme(Theme theme) {
  std::lock_guard lock(mutex_);
  // Raises no event; windows without a theme of their own report the new value on their next
  // theme() call.
  system_theme_ = theme;
}

Theme FakeWindowSystem::system_theme() const {
  std::lock_guard lock(mutex_);
  return system_theme_;
}

void FakeWindowSystem::fail_monitor_from_point(std::optional<std::string> error) {
  std::lock_guard lock(mutex_);
  monitor_from_point_error_ = std::move(error);
}

void FakeWindowSystem::fail_primary_monitor(std::optional<std::string> error) {
  std::lock_guard lock(mutex_);
  primary_error_ = std::move(error);
}

// Returns the event as the handler left it, so a test can see whether the close was prevented.
WindowEvent FakeWindowSystem::raise(std::string_view label, WindowEventKind kind) {
  WindowEvent event{std::string(label), kind};
  WindowEventHandler handler;
  {
    std::lock_guard lock(mutex_);
    // Copied so that the handler runs without the lock and can call back into the window system.
    handler = handler_;
  }
  // The desktop raises window events on the main thread.
  (void)main_thread_.post([&] {
    // The task captures locals by reference and `event` is read right after it, so this relies on
    // post() finishing the task before it returns.
    if (handler) {
      handler(event);
    } else {
      // Without a handler the default close logic decides. The temporary shared_ptr keeps the
      // window alive during the call, and the pointer is null for an unknown label.
      apply_default_close(event, fake_window(label).get());
    }
  });
  // Must come after the handler, which may set prevent_close. Other event kinds leave the window
  // in place.
  if (kind == WindowEventKind::close_requested && !event.prevent_close) remove_window(label);
  return event;
}

std::vector<DeliveredEvent> FakeWindowSystem::delivered() const {
  std::lock_guard lock(mutex_);
  return delivered_;
}

void FakeWindowSystem::check_synchronous_call() const {
  // Calls made on the fake main thread skip the check; those from other threads go through it.
  if (!main_thread_.is_current()) check_synchronous_window_call();
}

std::vector<Monitor> FakeWindowSystem::monitors_locked_copy() const {
  // Takes the lock itself, so call it without holding mutex_.
  std::lock_guard lock(mutex_);
  return monitors_;
}

}  // namespace orvane::platform::fake
