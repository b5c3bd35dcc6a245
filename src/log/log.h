#pragma once
// The process-wide logging facility. Any thread may log at any time.
//
//   log::info(kTarget, "[Config] Saved config (source={})", source);
//
// A target is the module path of the writer, rooted at "orvane_desktop_lib"
// (e.g. "orvane_desktop_lib::config"); filter directives can name it.
// Messages are formatted only when the level passes the filter.
#include <fmt/format.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane::log {

enum class Level { error, warn, info, debug, trace };

// True when a line of this level and target passes the installed filter.
bool enabled(Level level, std::string_view target);
// Writes one already formatted message line.
void write(Level level, std::string_view target, std::string_view message);

template <class... Args>
void emit(Level level, std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
  if (enabled(level, target)) write(level, target, fmt::format(format, std::forward<Args>(args)...));
}

template <class... Args>
void error(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
  emit(Level::error, target, format, std::forward<Args>(args)...);
}
template <class... Args>
void warn(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
  emit(Level::warn, target, format, std::forward<Args>(args)...);
}
template <class... Args>
void info(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
  emit(Level::info, target, format, std::forward<Args>(args)...);
}
template <class... Args>
void debug(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
  emit(Level::debug, target, format, std::forward<Args>(args)...);
}
template <class... Args>
void trace(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
  emit(Level::trace, target, format, std::forward<Args>(args)...);
}

struct CapturedLine {
  Level level;
  std::string target;
  std::string message;
};

// Records every line written while it lives, whatever the filter says, so that
// tests can assert exact log texts. Only one capture is active at a time.
class Capture {
 public:
  Capture();
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  std::vector<CapturedLine> lines() const;
  std::vector<std::string> messages() const;  // just the message texts, in order
};

}  // namespace orvane::log
