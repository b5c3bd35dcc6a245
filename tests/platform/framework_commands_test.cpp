/*
 * Sends page commands by name to FrameworkCommands and checks the answers together with what
 * happens to fake windows, an opener and an autostart entry. The fixture creates the windows and
 * hands the fakes and a restart hook to one dispatcher. Tests go through call(), which packs the
 * calling window's label, the command and its arguments into a request, runs the dispatch on the
 * runtime and waits for the answer. They then read the effects back from the fakes.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/runtime/runtime.h"
#include "log/log.h"
#include "platform_fake/fake_desktop_services.h"
#include "platform_fake/fake_window_system.h"
#include "platform/framework_commands.h"

namespace orvane::platform {
namespace {

using nlohmann::json;

class FrameworkCommandsTest : public testing::Test {
 protected:
  FrameworkCommandsTest() { windows.create_windows(); }

  Result<json> call(const std::string& window, const std::string& command, json args = json::object()) {
    CommandRequest request;
    request.window_label = window;
    request.command = command;
    request.args = std::move(args);
    // Two results are unwrapped here: value() takes the joined task's outcome, and answer_value
    // turns the command's own answer into a Result, so a refused command reaches the test as an
    // error to check.
    auto task = runtime.spawn(commands.dispatch(std::move(request), {}));
    return platform::answer_value(std::move(task).join().value());
  }

  core::runtime::Runtime runtime{[] {
    core::runtime::RuntimeOptions options;
    options.worker_threads = 0;
    return options;
  }()};
  fake::FakeWindowSystem windows;
  fake::FakeOpener opener;
  fake::FakeAutostart autostart;
  int restarts = 0;
  Result<void> restart_answer;  // what the application says to a restart
  // The hook reads restart_answer at each call, so a test can switch from success to failure
  // between two restarts. The null entry after it leaves the exit hook unset.
  FrameworkCommands commands{FrameworkServices{windows, opener, autostart, [this] {
                                                 ++restarts;
                                                 return restart_answer;
                                               },
                                               nullptr}};
};

TEST_F(FrameworkCommandsTest, PageEventsGoToAllWindowsOrTheTarget) {
  ASSERT_TRUE(call("main", "plugin:event|emit", {{"event", "theme-changed"}, {"payload", {{"theme", "dark"}}}}));
  ASSERT_TRUE(call("notification", "plugin:event|emit", {{"event", "open-login-modal"}}));
  // The target may be an object carrying a label, as here, or a plain label string, as in the next
  // call. Both end up as the label in the delivered event.
  ASSERT_TRUE(call("main", "plugin:event|emit_to",
                   {{"target", {{"kind", "AnyLabel"}, {"label", "tray-menu"}}}, {"event", "x"}, {"payload", 1}}));
  ASSERT_TRUE(call("main", "plugin:event|emit_to", {{"target", "overlay"}, {"event", "y"}}));
  // An emit without a target is recorded with nullopt. Payloads are compared as JSON text, and a
  // missing one is delivered as "null".
  EXPECT_THAT(windows.delivered(),
              testing::ElementsAre(fake::DeliveredEvent{std::nullopt, "theme-changed", R"({"theme":"dark"})"},
                                   fake::DeliveredEvent{std::nullopt, "open-login-modal", "null"},
                                   fake::DeliveredEvent{"tray-menu", "x", "1"},
                                   fake::DeliveredEvent{"overlay", "y", "null"}));
  // An emit without an event name is refused.
  EXPECT_FALSE(call("main", "plugin:event|emit", json::object()));
}

TEST_F(FrameworkCommandsTest, WindowRequestsReachTheCallingOrNamedWindow) {
  auto tray_menu = windows.fake_window("tray-menu");
  // With no label argument the command acts on the calling window.
  ASSERT_TRUE(call("tray-menu", "plugin:window|show"));
  EXPECT_TRUE(tray_menu->visible());
  ASSERT_TRUE(call("tray-menu", "plugin:window|set_position", {{"value", {{"Physical", {{"x", 10}, {"y", 20}}}}}}));
  EXPECT_EQ(tray_menu->position(), (PhysicalPosition{10, 20}));
  ASSERT_TRUE(call("tray-menu", "plugin:window|hide", {{"label", "tray-menu"}}));
  EXPECT_FALSE(tray_menu->visible());

  EXPECT_EQ(call("main", "plugin:window|is_maximized"), json(false));
  ASSERT_TRUE(call("main", "plugin:window|internal_toggle_maximize"));
  EXPECT_EQ(call("main", "plugin:window|is_maximized"), json(true));
  EXPECT_EQ(call("main", "plugin:window|inner_size"), json({{"width", 1200}, {"height", 780}}));
  EXPECT_EQ(call("overlay", "plugin:window|title"), json("Recording"));

  // Makes the fake's minimize fail with "no", to show that a window's error reaches the page
  // unchanged.
  windows.fake_window("main")->fail("minimize", "no");
  EXPECT_EQ(call("main", "plugin:window|minimize"), Result<json>(fail("no")));
  EXPECT_FALSE(call("gone", "plugin:window|show"));
}

TEST_F(FrameworkCommandsTest, ClosingHidesTheMainWindowToTheTrayAndClosesTheOthers) {
  log::Capture log;
  // Shown first, so that finding the window invisible afterwards proves the close hid it.
  ASSERT_TRUE(call("main", "plugin:window|show"));
  ASSERT_TRUE(call("main", "plugin:window|close"));
  ASSERT_TRUE(windows.window("main")) << "the main window outlives its close button";
  EXPECT_FALSE(windows.fake_window("main")->visible());
  EXPECT_THAT(log.messages(), testing::ElementsAre("Main window hidden to tray"));

  // Closed directly on the window rather than by a page command. This window really goes away, and
  // the log still holds just the one message from the main window.
  ASSERT_TRUE(windows.window("notification")->close());
  EXPECT_FALSE(windows.window("notification"));
  EXPECT_THAT(log.messages(), testing::SizeIs(1));
}

TEST_F(FrameworkCommandsTest, OpenerAndShellRefuseTargetsOutsideTheirScope) {
  ASSERT_TRUE(call("main", "plugin:opener|open_url", {{"url", "https://example.com/docs"}}));
  ASSERT_TRUE(call("main", "plugin:shell|open", {{"path", "mailto:help@example.com"}}));
  EXPECT_EQ(call("main", "plugin:opener|open_url", {{"url", "file:///etc/passwd"}}),
            Result<json>(fail("Not allowed to open url file:///etc/passwd")));
  EXPECT_FALSE(call("main", "plugin:shell|open", {{"path", "file:///etc/passwd"}}));
  // Both accepted targets reach the opener as urls, even the one sent as a shell "path"; the
  // refused file urls leave no entry.
  EXPECT_THAT(opener.opened(), testing::ElementsAre("url https://example.com/docs", "url mailto:help@example.com"));
}

TEST_F(FrameworkCommandsTest, IdentityAutostartAndRestart) {
  EXPECT_EQ(call("main", "plugin:app|version"), json("0.7.8"));
  EXPECT_EQ(call("main", "plugin:app|name"), json("Orvane"));
  EXPECT_EQ(call("main", "plugin:autostart|is_enabled"), json(false));
  ASSERT_TRUE(call("main", "plugin:autostart|enable"));
  // Enabling registers the executable with --autostart appended.
  EXPECT_EQ(autostart.read_command_line().value(), std::optional<std::string>("/usr/bin/orvane --autostart"));
  EXPECT_EQ(call("main", "plugin:autostart|is_enabled"), json(true));
  ASSERT_TRUE(call("main", "plugin:autostart|disable"));
  EXPECT_EQ(call("main", "plugin:autostart|is_enabled"), json(false));
  ASSERT_TRUE(call("main", "plugin:process|restart"));
  EXPECT_EQ(restarts, 1);
  // A restart that cannot happen is the page's to report (its "restart" screen).
  restart_answer = fail("the running executable cannot be found: No such file or directory");
  // The hook's error text must come back to the page word for word.
  const auto refused = call("main", "plugin:process|restart");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "the running executable cannot be found: No such file or directory");
  EXPECT_FALSE(call("main", "plugin:process|exit")) << "no exit hook given";
  EXPECT_FALSE(call("main", "plugin:menu|new"));
}

}  // namespace
}  // namespace orvane::platform
