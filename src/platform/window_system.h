#pragma once
// The windows of the front end and the screen they live on. The desktop
// implementation runs on GTK + WebKitGTK; the fake one keeps everything in
// memory for tests without a display.
//
// The main (event-loop) thread carries out every request. A request made on
// another thread waits for its answer, so it is for threads outside the
// runtime only (a runtime worker fails loudly, core/runtime/thread_rules.h);
// a task awaits the same call through on_main_thread(main_thread(), ...).
// Positions are physical pixels, sizes given to set_size logical.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/event_delivery.h"
#include "core/result.h"
#include "core/runtime/main_thread.h"
#include "platform/geometry.h"
#include "platform/window_table.h"

namespace orvane::platform {

enum class Theme { light, dark };

class Window {
 public:
  virtual ~Window() = default;
  virtual const std::string& label() const = 0;

  virtual Result<void> show() = 0;
  virtual Result<void> hide() = 0;
  virtual Result<bool> is_visible() = 0;
  virtual Result<void> set_focus() = 0;
  virtual Result<bool> is_focused() = 0;
  // For a card that asks the user: a shown window that never takes the
  // focus otherwise takes it once the user has left the keyboard and the
  // pointer alone for `after_idle` (at once when they have), so that it
  // never takes what they are typing; a hide first cancels that. When it
  // is hidden while it has the focus, it gives it back to the window that
  // had it before.
  virtual Result<void> take_focus_until_hidden(std::chrono::milliseconds after_idle) = 0;
  // The user typed on into such a window: it gives the focus back to the
  // window that had it before, stays shown, and takes it again after the
  // next pause of `after_idle`. True when it took the focus since it was
  // shown (the key came from the user's keyboard, and goes on there).
  virtual Result<bool> hand_focus_back(std::chrono::milliseconds after_idle) = 0;
  virtual Result<void> minimize() = 0;
  virtual Result<void> unminimize() = 0;
  virtual Result<bool> is_minimized() = 0;
  virtual Result<void> maximize() = 0;
  virtual Result<void> unmaximize() = 0;
  virtual Result<bool> is_maximized() = 0;
  // Centres the window in the work area of its monitor.
  virtual Result<void> center() = 0;
  // Starts a user move of the window with the pointer (title-bar drag regions).
  virtual Result<void> start_dragging() = 0;
  // Asks the window to close, as the system's close button does; the window
  // event handler may prevent it.
  virtual Result<void> close() = 0;

  virtual Result<void> set_position(PhysicalPosition position) = 0;  // top-left corner of the frame
  virtual Result<PhysicalPosition> outer_position() = 0;
  virtual Result<PhysicalPosition> inner_position() = 0;
  virtual Result<void> set_size(LogicalSize size) = 0;  // the content area
  virtual Result<PhysicalSize> inner_size() = 0;
  virtual Result<PhysicalSize> outer_size() = 0;
  virtual Result<double> scale_factor() = 0;
  // The smallest content size the window accepts (logical pixels): its
  // table's minimum cut to the work area of the screen it was made for
  // (fit_work_area); nothing when it has no minimum.
  virtual Result<std::optional<LogicalSize>> min_size() = 0;
  // The monitor that holds most of the window; nothing when it is off every monitor.
  virtual Result<std::optional<Monitor>> current_monitor() = 0;

  // Nothing: the window follows the system's theme.
  virtual Result<void> set_theme(std::optional<Theme> theme) = 0;
  // The theme the window shows: its own choice, else the system's.
  virtual Result<Theme> theme() = 0;
  // What shows where the page paints nothing (and before it has painted).
  virtual Result<void> set_background_color(Rgba color) = 0;

  virtual Result<void> set_always_on_top(bool on) = 0;
  // true: clicks and hovering go to whatever lies below the window.
  virtual Result<void> set_ignore_cursor_events(bool ignore) = 0;
};

// The window's page hears the same changes as events sent to that window only:
// "orvane://focus", "orvane://blur" (no payload) and "orvane://resize"
// ({width, height} in physical pixels).
enum class WindowEventKind { close_requested, focused, blurred, moved, resized };

struct WindowEvent {
  std::string label;
  WindowEventKind kind;
  // For close_requested: set by the handler to keep the window.
  bool prevent_close = false;
};

// Called on the main thread for every event of every window.
using WindowEventHandler = std::function<void(WindowEvent& event)>;

class WindowSystem : public core::EventDelivery {
 public:
  // Nothing when no window has that label (a window that was closed is gone).
  virtual std::shared_ptr<Window> window(std::string_view label) = 0;
  virtual std::vector<std::string> window_labels() = 0;

  virtual Result<PhysicalPosition> cursor_position() = 0;
  virtual Result<std::optional<Monitor>> monitor_from_point(double x, double y) = 0;
  virtual Result<std::optional<Monitor>> primary_monitor() = 0;
  virtual Result<std::vector<Monitor>> available_monitors() = 0;

  // The frame of the window that has the keyboard focus (another program's
  // or one of ours); nothing when no window has it.
  virtual Result<std::optional<PhysicalRect>> focused_window_area() = 0;

  // The thread the windows live on, as tasks await it.
  virtual core::runtime::MainThread& main_thread() = 0;

  // Runs `task` on the main thread: queued from other threads (never waiting
  // for it), at once when called on the main thread outside a GTK callback.
  virtual Result<void> run_on_main(std::function<void()> task) = 0;

  // Replaces the window event handler. Without one, a close request closes
  // every window but the main one, which is hidden instead.
  virtual void set_window_event_handler(WindowEventHandler handler) = 0;
};

// For window systems: a synchronous window call made off the main thread
// waits for it, so it fails loudly on a thread that must not block.
void check_synchronous_window_call();

}  // namespace orvane::platform
