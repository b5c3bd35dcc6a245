/*
 * Builds the constant table that describes the front end's windows and hands it out as a read-only
 * span. The main window is written out in full, while the small ones go through one helper that
 * fills in what they have in common, so a setting changed there changes them all.
 */
#include "platform/window_table.h"

#include "core/version.h"

namespace orvane::platform {

namespace {

// The four small windows share every setting but page, title, size and focus.
constexpr WindowSpec small_window(std::string_view label, std::string_view page, std::string_view title,
                                  LogicalSize size, bool focusable) {
  // gives_memory_back_hidden is not set here, so the small windows keep its default of false.
  // Designated initializers must follow the order in which WindowSpec declares its fields.
  return WindowSpec{.label = label,
                    .page = page,
                    .title = title,
                    .size = size,
                    .min_size = std::nullopt,
                    .resizable = false,
                    .transparent = true,
                    .always_on_top = true,
                    .skip_taskbar = true,
                    .focusable = focusable,
                    .shadow = false,
                    .background = std::nullopt,
                    .drag_drop_enabled = true};
}

// The main window's minimum equals its starting size, 1200x780, so it can be enlarged but not made
// smaller than it opens.
constexpr WindowSpec kWindows[] = {
    WindowSpec{.label = kMainWindow,
               .page = "index.html",
               .title = kProductName,
               .size = {1200, 780},
               .min_size = LogicalSize{1200, 780},
               .resizable = true,
               .transparent = false,
               .always_on_top = false,
               .skip_taskbar = false,
               .focusable = true,
               .shadow = true,
               .background = Rgba{0xF2, 0xF3, 0xF5, 0xFF},
               .drag_drop_enabled = false,
               .gives_memory_back_hidden = true},
    small_window(kOverlayWindow, "overlay.html", "Recording", {160, 70}, false),
    small_window(kTrayMenuWindow, "tray-menu.html", "Tray Menu", {160, 88}, true),
    // Takes the focus only while a card asks the user (take_focus_until_hidden).
    small_window(kNotificationWindow, "notification.html", "Notification", {420, 200}, false),
    small_window(kAgentLogWindow, "agent-log.html", "Agent Log", {360, 320}, false),
};

}  // namespace

// The span points into static storage, so it stays valid for the whole run and callers need not
// copy the entries.
std::span<const WindowSpec> window_table() { return kWindows; }

}  // namespace orvane::platform
