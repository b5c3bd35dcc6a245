#include "input/focus_capture.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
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

// Wine's loaders, which every Windows program under Wine runs as.
constexpr std::array<std::string_view, 4> kWineLoaders = {"wine", "wine64", "wine-preloader", "wine64-preloader"};
constexpr std::string_view kDeletedMark = " (deleted)";

std::string file_name_of(std::string_view path) {
  const std::size_t separator = path.find_last_of("/\\");
  return std::string(separator == std::string_view::npos ? path : path.substr(separator + 1));
}

// A process's command line, its arguments each ended by a NUL. The kernel
// answers from the process's memory, never a disk, as it does the "exe"
// link, so this is read on whichever thread asks for the focus, outside the
// check of file reads on threads that must not block.
std::optional<std::string> command_line_of(const std::filesystem::path& process_dir) {
  const int fd = ::open((process_dir / "cmdline").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buffer[4096];
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(got));
  ::close(fd);
  return text;
}

// The first argument of the command line that names a ".exe" (Wine writes
// the program's Windows path over its own arguments).
std::optional<std::string> windows_program(const std::filesystem::path& process_dir) {
  auto command_line = command_line_of(process_dir);
  if (!command_line) return std::nullopt;
  for (std::size_t start = 0; start < command_line->size();) {
    const std::size_t end = std::min(command_line->find('\0', start), command_line->size());
    const std::string argument = command_line->substr(start, end - start);
    start = end + 1;
    if (core::unicode_lower(file_name_of(argument)).ends_with(".exe")) return argument;
  }
  return std::nullopt;
}

}  // namespace

Result<std::string> process_program_path(std::uint32_t pid, std::string_view proc_root) {
  namespace fs = std::filesystem;
  const fs::path process_dir = fs::path(proc_root) / std::to_string(pid);
  std::error_code error;
  std::string executable = fs::read_symlink(process_dir / "exe", error).string();
  if (error) return fail(error.message());
  // Replaced on disk: the path names the program's new file, unless a file
  // of that very name is the one running.
  if (executable.ends_with(kDeletedMark) && !fs::equivalent(process_dir / "exe", executable, error))
    executable.resize(executable.size() - kDeletedMark.size());
  if (std::ranges::find(kWineLoaders, file_name_of(executable)) != kWineLoaders.end()) {
    if (auto program = windows_program(process_dir)) return std::move(*program);
  }
  return executable;
}

std::string app_name_from_path(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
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
  const auto executable = process_program_path(window.pid, proc_root);
  if (!executable) {
    log::warn(kLogTarget, "[FocusInfo] Failed to get executable path: {}", executable.error());
    info.app_name = "Unknown";
  } else {
    info.app_executable = clean_text(*executable, std::string::npos);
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
