/*
 * Pins down which commands each window may call and which URLs may be handed to the desktop.
 * check_command_access takes the command, the window label and a flag that is false for remote
 * pages, and returns either success or the refusal text. The two URL checks are separate:
 * check_opener_url_scope explains a refusal, shell_open_target_allowed only says yes or no.
 */
#include <gtest/gtest.h>

#include "platform/command_access.h"

namespace orvane::platform {
namespace {

// Grants belong to a pair of window and command: set_focus is open to tray-menu but refused to
// main, and center is refused even to windows that may use set_position. A malformed name such as
// "plugin:window", with no command part, is refused like an ungranted one.
TEST(CommandAccess, FrameworkCommandsFollowTheWindowGrants) {
  struct Case {
    const char* window;
    const char* command;
    bool allowed;
  };
  const Case cases[] = {
      {"overlay", "plugin:window|hide", false},
      {"overlay", "plugin:event|listen", true},
      {"main", "plugin:window|set_position", false},
      {"main", "plugin:window|set_focus", false},
      {"main", "plugin:window|start_dragging", true},
      {"main", "plugin:window|minimize", true},
      {"main", "plugin:window|maximize", true},
      {"main", "plugin:window|is_maximized", true},
      {"main", "plugin:process|restart", true},
      {"main", "plugin:opener|open_url", true},
      {"main", "plugin:shell|open", true},
      {"main", "plugin:autostart|enable", true},
      {"tray-menu", "plugin:window|set_focus", true},
      {"tray-menu", "plugin:window|hide", true},
      {"tray-menu", "plugin:window|close", false},
      {"notification", "plugin:window|show", true},
      {"notification", "plugin:window|set_position", true},
      {"notification", "plugin:window|center", false},
      {"notification", "plugin:process|restart", false},
      {"agent-log", "plugin:window|show", true},
      {"agent-log", "plugin:window|set_position", true},
      {"agent-log", "plugin:window|center", false},
      {"agent-log", "plugin:opener|open_url", false},
      {"overlay", "plugin:app|version", true},
      {"main", "plugin:clipboard-manager|read_text", false},
      {"main", "plugin:deep-link|get_current", false},
      {"main", "plugin:os|platform", false},
      {"main", "plugin:window-state|save_window_state", false},
      {"main", "plugin:window|", false},
      {"main", "plugin:window", false},
      {"unknown-window", "plugin:event|listen", false},
  };
  for (const Case& c : cases) {
    const auto result = check_command_access(c.command, c.window, true);
    EXPECT_EQ(result.has_value(), c.allowed) << c.window << " " << c.command;
    // Reads the error only if there is one; a wrongly allowed command has already failed the check
    // above.
    if (!c.allowed && !result) {
      EXPECT_EQ(result.error(), std::string("Command ") + c.command + " not allowed by ACL");
    }
  }
}

// The same event|listen that the table above grants to main and overlay is refused once the flag
// is false, so the page's origin outweighs the window's grants.
TEST(CommandAccess, ApplicationCommandsAreOpenToEveryWindowAndRemotePagesGetNoFrameworkCommand) {
  for (const char* window : {"main", "overlay", "tray-menu", "notification", "agent-log"}) {
    EXPECT_TRUE(check_command_access("get_config", window, true)) << window;
    EXPECT_FALSE(check_command_access("plugin:event|listen", window, false)) << window;
  }
}

TEST(CommandAccess, OpenerScopeAllowsMailTelAndWebLinksOnly) {
  for (const char* url : {"https://example.com/a?b=c", "http://example.com", "mailto:someone@example.com", "tel:123"}) {
    EXPECT_TRUE(check_opener_url_scope(url)) << url;
  }
  for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "ftp://x", ""}) {
    const auto result = check_opener_url_scope(url);
    // Fatal, because error() on the next line may only be read from a refusal.
    ASSERT_FALSE(result) << url;
    EXPECT_EQ(result.error(), std::string("Not allowed to open url ") + url);
  }
}

TEST(CommandAccess, ShellOpenTakesOnlyWebMailAndTelTargets) {
  EXPECT_TRUE(shell_open_target_allowed("https://example.com"));
  EXPECT_TRUE(shell_open_target_allowed("mailto:a@b.c"));
  EXPECT_TRUE(shell_open_target_allowed("tel:12345"));
  EXPECT_FALSE(shell_open_target_allowed("file:///etc/passwd"));
  EXPECT_FALSE(shell_open_target_allowed("/usr/bin/xterm"));
  // A permitted scheme is not enough: something must follow it, and that may not start with a
  // space.
  EXPECT_FALSE(shell_open_target_allowed("https://"));
  EXPECT_FALSE(shell_open_target_allowed("https:// spaced"));
}

}  // namespace
}  // namespace orvane::platform
