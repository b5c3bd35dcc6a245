/*
 * Switches start at sign-in on and off by writing, reading and deleting one .desktop entry.
 * Enabling quotes the executable by the Exec rules, appends the autostart argument and passes the
 * line to the writer, which adds the string escaping and replaces the file atomically. The enabled
 * check goes through the reader, so an entry marked hidden counts as off although its file exists.
 * Nothing is cached between calls: the file itself is the state.
 */
#include "platform_linux/xdg_autostart.h"

#include <fmt/format.h>

#include <fstream>
#include <sstream>

#include "core/atomic_file.h"
#include "core/version.h"
#include "platform/app_identity.h"
#include "platform_linux/xdg_dirs.h"

namespace orvane::platform::linux_desktop {

namespace {

// Exec values are escaped twice: once by the .desktop string rules (backslash), once by the
// Exec quoting rules. Reading reverses the first step only, giving the command line.
std::string unescape_desktop_value(std::string_view value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    // A lone backslash at the end fails the length test and is kept as it is. An unknown escape
    // yields the character after the backslash, which also turns a doubled backslash into one.
    if (value[i] == '\\' && i + 1 < value.size()) {
      const char next = value[++i];
      out += next == 's' ? ' ' : next == 'n' ? '\n' : next == 't' ? '\t' : next == 'r' ? '\r' : next;
    } else {
      out += value[i];
    }
  }
  return out;
}

std::string escape_desktop_value(std::string_view value) {
  std::string out;
  for (char c : value) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      // A raw newline would end the Exec line early and leave the rest as a line of its own.
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string desktop_exec_quote(std::string_view argument) {
  // An empty argument is quoted as well, since unquoted it would vanish from the command line.
  const bool plain = !argument.empty() && argument.find_first_of(" \t\n\"'\\><~|&;$*?#()`=%") == std::string_view::npos;
  if (plain) return std::string(argument);
  std::string out = "\"";
  for (char c : argument) {
    // This is the first of the two escapings: /opt/a$b becomes "/opt/a\$b" here, and
    // escape_desktop_value then doubles that backslash in the file.
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    // A single percent sign would start a field code in an Exec line, so 50% is written as "50%%".
    out += c == '%' ? std::string("%%") : std::string(1, c);
  }
  return out + "\"";
}

XdgAutostart::XdgAutostart(std::filesystem::path entry, std::filesystem::path executable)
    : entry_(std::move(entry)), executable_(std::move(executable)) {}

XdgAutostart XdgAutostart::for_current_user(std::filesystem::path executable) {
  std::filesystem::path entry = xdg_config_home() / "autostart" / kAppIdentifier;
  // Appending to the path keeps the whole identifier; replace_extension would cut off whatever
  // follows its last dot.
  entry += ".desktop";
  return XdgAutostart(std::move(entry), std::move(executable));
}

Result<bool> XdgAutostart::is_enabled() {
  auto command_line = read_command_line();
  if (!command_line) return fail(command_line.error());
  return command_line->has_value();
}

Result<void> XdgAutostart::enable() {
  return write_command_line(desktop_exec_quote(executable_.string()) + " " + std::string(kAutostartArgument));
}

Result<void> XdgAutostart::disable() {
  std::error_code error;
  // Removing a file that does not exist sets no error, so disabling twice succeeds.
  std::filesystem::remove(entry_, error);
  if (error) return fail(fmt::format("Failed to remove autostart entry: {}", error.message()));
  return {};
}

Result<std::optional<std::string>> XdgAutostart::read_command_line() {
  std::error_code error;
  // A missing entry means autostart is off, which is a valid answer and not a failure.
  if (!std::filesystem::exists(entry_, error)) return std::optional<std::string>();
  std::ifstream in(entry_);
  if (!in) return fail(fmt::format("Failed to read autostart entry: {}", entry_.string()));
  std::string line;
  bool in_entry_group = false;
  bool hidden = false;
  std::optional<std::string> exec;
  while (std::getline(in, line)) {
    if (line.starts_with('[')) {
      // Other groups, such as desktop actions, can carry their own Exec key, which must not
      // replace the main one.
      in_entry_group = line == "[Desktop Entry]";
    } else if (in_entry_group && line.starts_with("Exec=")) {
      exec = unescape_desktop_value(std::string_view(line).substr(5));
    } else if (in_entry_group && (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false")) {
      hidden = true;
    }
  }
  // A hidden entry is how desktops record "autostart switched off".
  if (hidden) return std::optional<std::string>();
  // Still empty when the group had no Exec line, and is_enabled then reports false.
  return exec;
}

Result<void> XdgAutostart::write_command_line(const std::string& command_line) {
  std::error_code error;
  std::filesystem::create_directories(entry_.parent_path(), error);
  if (error) return fail(fmt::format("Failed to create autostart folder: {}", error.message()));
  std::ostringstream text;
  // The whole file is written anew, so a Hidden=true left by the desktop disappears and the entry
  // counts as enabled again.
  text << "[Desktop Entry]\n"
       << "Type=Application\n"
       << "Name=" << kProductName << "\n"
       << "Exec=" << escape_desktop_value(command_line) << "\n"
       << "Terminal=false\n"
       << "X-GNOME-Autostart-enabled=true\n";
  auto written = core::write_file_atomically(entry_, text.str());
  if (!written) return fail(fmt::format("Failed to write autostart entry: {}", written.error()));
  return {};
}

}  // namespace orvane::platform::linux_desktop
