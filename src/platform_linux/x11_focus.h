#pragma once
// The X desktop's keyboard focus as a card window lends it: which window has
// it now, and handing it back. Main thread (GDK's display connection).
#include <gtk/gtk.h>

#include <chrono>
#include <cstdint>
#include <optional>

#include "platform/geometry.h"

namespace orvane::platform {

// The top-level window that has the keyboard focus (the window manager's
// active window, else the X input focus); none on a display that is not X
// or when no window has it.
std::optional<unsigned long> x11_focused_window(GdkDisplay* display);

// Where top-level `window` stands on the screen, its window manager's frame
// included; none when it is gone or off X.
std::optional<PhysicalRect> x11_window_frame(GdkDisplay* display, unsigned long window);

// How long the X server has had no input from any keyboard or pointer (its
// IDLETIME counter); none when the server keeps no such counter.
std::optional<std::chrono::milliseconds> x11_input_idle_time(GdkDisplay* display);

// The X window of `widget`'s top level; none before it is realised or off X.
std::optional<unsigned long> x11_window_of(GtkWidget* widget);

// The X server's time now, for a request that must not count as older than
// the user's last input; GDK_CURRENT_TIME off X.
std::uint32_t x11_server_time(GtkWidget* widget);

// Gives the focus to `window`, as a pager would ask the window manager (which
// honours the user's choice), or directly where no window manager answers.
void x11_give_focus(GdkDisplay* display, unsigned long window);

}  // namespace orvane::platform
