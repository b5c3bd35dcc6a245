// The theme and quit commands through the dispatcher, on fake windows and a
// keyboard monitor running on a fake hook.
#include <gtest/gtest.h>

#include "app/startup/input_startup.h"
#include "app_fixture.h"
#include "input/fake/fake_desktop_input.h"
#include "input/keyboard_monitor.h"
#include "input/recording_fake.h"
#include "state/app_state.h"

namespace orvane::app::ipc {
namespace {

using nlohmann::json;
using platform::Theme;

// Takes the calling window's label ahead of the command, though invoke wants it last. The default
// empty object lets commands without arguments, such as quit_app, leave args out.
Result<json> dispatch(test::FakeApp& app, std::string window, std::string command, json args = json::object()) {
  return app.invoke(std::move(command), std::move(args), std::move(window));
}

TEST(SetAppTheme, ChoosesTheCallingWindowsThemeAndBackground) {
  struct Case {
    const char* theme;
    Theme system;
    // An empty value means the window ends up with no theme of its own and follows the system.
    std::optional<Theme> own;
    const char* background;
  };
  const Case cases[] = {
      {"light", Theme::dark, Theme::light, "#F2F3F5FF"},
      {"dark", Theme::light, Theme::dark, "#111111FF"},
      // Anything but the exact two names follows the system.
      {"system", Theme::dark, std::nullopt, "#111111FF"},
      {"Light", Theme::dark, std::nullopt, "#111111FF"},
      {"", Theme::light, std::nullopt, "#F2F3F5FF"},
      {"DARK", Theme::light, std::nullopt, "#F2F3F5FF"},
  };
  for (const Case& c : cases) {
    // A fresh application per row keeps request lists apart. The checks on the "theme" count and
    // on the untouched main window would otherwise also see requests from earlier rows.
    test::FakeApp app;
    // In the first two rows the system theme is the opposite of the chosen one, so a background
    // picked from the system would fail. "light" on a dark system must still give #F2F3F5FF.
    app.windows->set_system_theme(c.system);
    ASSERT_EQ(dispatch(app, "overlay", "set_app_theme", {{"theme", c.theme}}), json(nullptr)) << c.theme;
    auto overlay = app.windows->fake_window("overlay");
    EXPECT_EQ(overlay->own_theme(), c.own) << c.theme;
    // The background must be the last request, after any theme lookup or change on the same
    // window.
    EXPECT_EQ(overlay->requests().back(), std::string("set_background_color ") + c.background) << c.theme;
    // An explicit theme needs no look at the system's.
    const auto requests = overlay->requests();
    EXPECT_EQ(std::ranges::count(requests, "theme"), c.own ? 0 : 1) << c.theme;
    // Only the calling window changes.
    EXPECT_TRUE(app.windows->fake_window("main")->requests().empty()) << c.theme;
  }
}

TEST(SetAppTheme, FailuresOfTheWindowLayer) {
  test::FakeApp app;
  auto main = app.windows->fake_window("main");

  // An unreadable system theme counts as light.
  main->fail("theme", "no settings");
  EXPECT_EQ(dispatch(app, "main", "set_app_theme", {{"theme", "system"}}), json(nullptr));
  // This is the light background, the same value an explicit "light" gives.
  EXPECT_EQ(main->background(), (platform::Rgba{0xF2, 0xF3, 0xF5, 0xFF}));

  // A refused theme ends the command before the background changes.
  main->fail("set_theme", "window is closed");
  EXPECT_EQ(dispatch(app, "main", "set_app_theme", {{"theme", "dark"}}).error(), "window is closed");
  // The light colour of the previous step is still there; a dark one would read 0x11 in its colour
  // channels.
  EXPECT_EQ(main->background(), (platform::Rgba{0xF2, 0xF3, 0xF5, 0xFF}));

  main->fail("set_background_color", "no view");
  EXPECT_EQ(dispatch(app, "agent-log", "set_app_theme", {{"theme", "dark"}}), json(nullptr));
  // The number is refused while the arguments are decoded, so the answer is the decoding message
  // and not one of the failures set up on the main window.
  EXPECT_EQ(dispatch(app, "main", "set_app_theme", {{"theme", 1}}).error(),
            "invalid args `theme` for command `set_app_theme`: invalid type: integer `1`, expected a string");
}

TEST(QuitApp, StopsTheKeyboardMonitorThenEndsTheLoopWithZero) {
  test::FakeApp app;
  // Without a managed state the command is refused before its body can ask for an exit, so the
  // exit code keeps its starting value of -1.
  EXPECT_EQ(dispatch(app, "tray-menu", "quit_app").error(),
            "state not managed for field `state` on command `quit_app`. You must call `.manage()` before using this "
            "command");
  EXPECT_EQ(app.exit_code, -1);

  // Never started: straight to the exit request.
  auto state = state::new_app_state();
  app.states.state.manage(state);
  EXPECT_EQ(dispatch(app, "tray-menu", "quit_app"), json(nullptr));
  EXPECT_EQ(app.exit_code, 0);

  // Resetting the code makes the final 0 belong to the second quit and not to the one above.
  app.exit_code = -1;
  auto desktop = std::make_unique<input::fake::FakeDesktopInput>();
  // The hook handle is taken before the desktop is moved into the input system; it is needed later
  // to count the hooks.
  auto hooks = desktop->keyboard;
  auto recording = std::make_shared<input::test::RecordingFake>();
  auto input = std::make_shared<InputSystem>(std::move(desktop), recording, app.runtime.blocking_pool());
  app.states.input.manage(input);
  auto parts = input->triggers();
  ASSERT_TRUE(input::start_keyboard_monitoring(parts, recording));
  // Waiting for one installed hook makes sure quit meets a live monitor, so that zero live hooks
  // afterwards means a removal.
  ASSERT_TRUE(hooks->wait_installed(1));
  const auto answer = dispatch(app, "tray-menu", "quit_app");
  EXPECT_EQ(answer, json(nullptr)) << (answer ? "" : answer.error());
  const auto held = parts.keyboard_monitor->get();  // the handle stays
  ASSERT_TRUE(held && *held);
  EXPECT_FALSE((*held)->running());
  EXPECT_EQ(hooks->live_hooks(), 0);
  EXPECT_EQ(app.exit_code, 0);
}

}  // namespace
}  // namespace orvane::app::ipc
