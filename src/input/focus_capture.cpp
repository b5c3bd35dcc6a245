#include "input/focus_capture.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/text.h"
#include "input/log_target.h"
#include "log/log.h"

namespace orvane::input {
namespace {

constexpr std::size_t kTitleLimit = 511;  // characters kept of a window title
constexpr std::size_t kClassLimit = 255;

// Lossy decoding: ill-formed UTF-8 becomes U+FFFD.
std::string clean_text(std::string_view text, std::size_t limit) {
  std::string out;
  std::size_t count = 0;
  for (char32_t c : core::decode_chars(text)) {
    if (count++ == limit) break;
    core::append_utf8(out, c);
  }
  return out;
}

}  // namespace

std::string app_name_from_path(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  while (name.ends_with(".exe")) name.remove_suffix(4);
  return std::string(name);
}

std::optional<FocusInfo> focus_info_from_window(const WindowFacts& window, std::string_view proc_root) {
  if (window.pid == 0) {
    log::warn(kLogTarget, "[FocusInfo] Failed to get process ID");
    return std::nullopt;
  }
  namespace fs = std::filesystem;
  const fs::path process_dir = fs::path(proc_root) / std::to_string(window.pid);
  std::error_code error;
  if (!fs::is_directory(process_dir, error)) {
    const std::string reason = error ? error.message() : std::strerror(ESRCH);
    log::warn(kLogTarget, "[FocusInfo] Failed to open process: {}", reason);
    return std::nullopt;
  }
  FocusInfo info;
  const fs::path executable = fs::read_symlink(process_dir / "exe", error);
  if (error) {
    log::warn(kLogTarget, "[FocusInfo] Failed to get executable path: {}", error.message());
    info.app_name = "Unknown";
  } else {
    info.app_executable = clean_text(executable.string(), std::string::npos);
    info.app_name = app_name_from_path(*info.app_executable);
  }
  info.app_pid = window.pid;
  info.window_id = static_cast<std::uint32_t>(window.window_id & 0xFFFFFFFFu);
  if (window.window_class && !window.window_class->empty())
    info.window_class = clean_text(*window.window_class, kClassLimit);
  if (!window.title.empty()) info.window_title = clean_text(window.title, kTitleLimit);
  return info;
}

}  // namespace orvane::input
