#pragma once
// Focus capture helpers shared by the desktop backends: the process part of
// a FocusInfo, read from /proc.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "input/focus_info.h"

namespace orvane::input {

// The executable's file name with every trailing ".exe" removed (case-sensitive).
std::string app_name_from_path(std::string_view path);

// What the desktop tells about the focused window.
struct WindowFacts {
  std::uint64_t window_id = 0;
  std::uint32_t pid = 0;  // 0: unknown
  std::string title;      // may be empty
  std::optional<std::string> window_class;
};

// Completes the record from the window's process under `proc_root` ("/proc");
// none when the process cannot be identified or opened (logged).
std::optional<FocusInfo> focus_info_from_window(const WindowFacts& window, std::string_view proc_root = "/proc");

}  // namespace orvane::input
