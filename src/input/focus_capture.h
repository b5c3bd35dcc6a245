#pragma once
// Focus capture helpers shared by the desktop backends: the process part of
// a FocusInfo, read from /proc.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "input/focus_info.h"

namespace orvane::input {

// The executable's file name (after the last "/" or "\\") with every
// trailing ".exe" removed (case-sensitive).
std::string app_name_from_path(std::string_view path);

// The program process `pid` under `proc_root` runs, as its user knows it:
// its executable, also once a package upgrade replaced the file while it
// runs (the kernel then names it "<path> (deleted)"), and for a Windows
// program under Wine, whose executable is Wine's loader, the ".exe" its
// command line names. The error is the system's text.
Result<std::string> process_program_path(std::uint32_t pid, std::string_view proc_root = "/proc");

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
