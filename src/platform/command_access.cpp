/*
 * Decides from fixed tables whether a page may run a framework command, and whether a URL may be
 * opened. check_command_access turns the window label into a bit and looks for a grant row that
 * has the plugin, the command and that bit; finding none means refusal. The two URL checks are
 * separate from the grants and from each other: one matches simple globs, the other a regular
 * expression. No state changes between calls.
 */
#include "platform/command_access.h"

#include <fmt/format.h>

#include <regex>
#include <span>
#include <string_view>

namespace orvane::platform {

namespace {

// Window sets of the grants, one bit per window.
enum : unsigned {
  // Each value must stay a distinct power of two, since rows combine windows with | and are tested
  // with &. A new window also needs a place in kAll and in window_bit.
  kMain = 1,
  kOverlay = 2,
  kTrayMenu = 4,
  kNotification = 8,
  kAgentLog = 16,
  kAll = kMain | kOverlay | kTrayMenu | kNotification | kAgentLog,
};

// A plugin may have several rows, and a window's rights are the union of the rows that carry its
// bit. For example, "hide" is missing from the overlay because the row naming it leaves out
// kOverlay.
struct Grant {
  std::string_view plugin;
  std::string_view commands;  // space-separated names
  unsigned windows;
};

// Every command any page may reach; a key absent here is refused.
const Grant kGrants[] = {
    {"app",
     "bundle_type identifier name register_listener remove_listener supports_multiple_windows version framework_version",
     kAll},
    {"autostart", "disable enable is_enabled", kMain},
    {"event", "emit emit_to listen unlisten", kAll},
    {"image", "from_bytes from_path new rgba size", kAll},
    {"menu",
     "append create_default get insert is_checked is_enabled items new popup prepend remove remove_at set_accelerator set_as_app_menu set_as_help_menu_for_nsapp set_as_window_menu set_as_windows_menu_for_nsapp set_checked set_enabled set_icon set_text text",
     kAll},
    {"opener", "open_url reveal_item_in_dir", kMain},
    {"path",
     "basename dirname extname is_absolute join normalize resolve resolve_directory",
     kAll},
    {"process", "exit restart", kMain},
    {"resources", "close", kAll},
    {"shell", "open", kMain},
    {"tray",
     "get_by_id new remove_by_id set_icon set_icon_as_template set_icon_with_as_template set_menu set_show_menu_on_left_click set_temp_dir_path set_title set_tooltip set_visible",
     kAll},
    {"updater", "check download download_and_install install", kMain},
    {"webview", "get_all_webviews internal_toggle_devtools webview_position webview_size", kAll},
    {"webview", "create_webview_window", kMain},
    {"window",
     "activity_name available_monitors current_monitor cursor_position get_all_windows inner_position inner_size internal_toggle_maximize is_always_on_top is_closable is_decorated is_enabled is_focused is_fullscreen is_maximizable is_minimizable is_minimized is_resizable is_visible monitor_from_point outer_position outer_size primary_monitor scale_factor scene_identifier theme title is_maximized",
     kAll},
    {"window", "hide show", kMain | kTrayMenu | kNotification | kAgentLog},
    {"window", "set_position", kTrayMenu | kNotification | kAgentLog},
    {"window", "set_focus", kTrayMenu},
    {"window", "center close maximize minimize start_dragging unmaximize", kMain},
};

unsigned window_bit(std::string_view label) {
  static constexpr std::pair<std::string_view, unsigned> kBits[] = {
      {"main", kMain}, {"overlay", kOverlay}, {"tray-menu", kTrayMenu},
      {"notification", kNotification}, {"agent-log", kAgentLog}};
  for (const auto& [name, bit] : kBits) {
    if (name == label) return bit;
  }
  // Zero shares no bit with a grant, so an unknown label is refused every framework command, even
  // those granted to kAll.
  return 0;
}

// The key must already start with "plugin:", which check_command_access tests first; the offsets
// below count on it. "plugin:window|hide" splits into "window" and "hide".
bool granted(std::string_view key, unsigned window) {
  constexpr std::string_view kPrefix = "plugin:";
  const size_t bar = key.find('|');
  if (bar == std::string_view::npos) return false;
  const std::string_view plugin = key.substr(kPrefix.size(), bar - kPrefix.size());
  const std::string_view command = key.substr(bar + 1);
  for (const Grant& grant : kGrants) {
    // A mismatch moves on to the next row instead of refusing, because a later row may grant the
    // same plugin more commands.
    if (grant.plugin != plugin || (grant.windows & window) == 0) continue;
    std::string_view rest = grant.commands;
    while (!rest.empty()) {
      const size_t space = rest.find(' ');
      // Whole names are compared, so "set_icon" does not match inside "set_icon_as_template". At
      // the last name `space` is npos and substr takes the rest.
      if (rest.substr(0, space) == command) return true;
      rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    }
  }
  return false;
}

// "*" stands for any run of characters.
bool glob_match(std::string_view pattern, std::string_view text) {
  const size_t star = pattern.find('*');
  if (star == std::string_view::npos) return pattern == text;
  if (!text.starts_with(pattern.substr(0, star))) return false;
  text.remove_prefix(star);
  pattern.remove_prefix(star + 1);
  // Tries each length for the star's run, from empty up to all the remaining text. With "tel:*"
  // the pattern left is empty, so it matches once the whole text is skipped; "tel:" alone passes
  // too.
  for (size_t skip = 0; skip <= text.size(); ++skip) {
    if (glob_match(pattern, text.substr(skip))) return true;
  }
  return false;
}

}  // namespace

Result<void> check_command_access(std::string_view command, std::string_view window_label, bool local_page) {
  if (!command.starts_with("plugin:")) return {};
  // A page that is not local is refused whatever its window label.
  if (local_page && granted(command, window_bit(window_label))) return {};
  return fail(fmt::format("Command {} not allowed by ACL", command));
}

Result<void> check_opener_url_scope(std::string_view url) {
  for (std::string_view pattern : {"mailto:*", "tel:*", "http://*", "https://*"}) {
    if (glob_match(pattern, url)) return {};
  }
  return fail(fmt::format("Not allowed to open url {}", url));
}

bool shell_open_target_allowed(std::string_view target) {
  // Compiled once, on the first call. The final .+ needs a further character, but \w+ can give one
  // back: "tel:12" passes and "tel:1" does not.
  static const std::regex kPattern(R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)");
  return std::regex_search(target.begin(), target.end(), kPattern);
}

}  // namespace orvane::platform
