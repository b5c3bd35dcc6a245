#pragma once
// Remembered window geometry, kept in ".window-state.json" in the desktop's
// per-application configuration folder (platform_linux/xdg_dirs.h): one record per
// window label.
// Only the main window is remembered; the four small windows are placed by
// the shell every time.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "core/result.h"
#include "platform/window_system.h"

namespace orvane::platform {

inline constexpr std::string_view kWindowStateFileName = ".window-state.json";

struct WindowState {
  uint32_t width = 0;  // physical pixels of the content area
  uint32_t height = 0;
  int32_t x = 0;  // physical pixels
  int32_t y = 0;
  int32_t prev_x = 0;  // position before maximising
  int32_t prev_y = 0;
  bool maximized = false;
  bool visible = false;
  bool decorated = false;
  bool fullscreen = false;
  bool operator==(const WindowState&) const = default;
};

using WindowStates = std::map<std::string, WindowState, std::less<>>;

// Whether a window's state is saved and restored at all.
bool window_state_tracked(std::string_view label);

// A missing or unreadable file gives no states; records that do not read are skipped.
WindowStates load_window_states(const std::filesystem::path& file);
// Written atomically (temporary sibling, then rename).
Result<void> save_window_states(const std::filesystem::path& file, const WindowStates& states);

// The state of a window as it is now. `previous` keeps the position from
// before maximising when the window is maximised now.
Result<WindowState> capture_window_state(Window& window, const WindowState* previous);
// Restores size and position only (the saved visible, maximised, decorated
// and full-screen flags are not applied).
Result<void> restore_size_and_position(Window& window, const WindowState& state);

}  // namespace orvane::platform
