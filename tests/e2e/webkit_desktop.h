#pragma once
// The application as a user meets it in its real WebKitGTK windows: Xvfb with
// openbox, a fresh home (so the web views' storage starts empty and a first
// start shows onboarding), the real command table and start-up over the
// fakes but for the clipboard, which is the display's, and the main window
// read through its page and driven with real keys and clicks (xdotool). One
// per test program: the window system and the application's start-up exist
// once per process.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "core/config_dir.h"
#include "e2e/onboarding_walk.h"
#include "fake_app/fake_application.h"
#include "platform/embedded_asset_table.h"
#include "platform/ipc_router.h"
#include "platform_linux/gtk_window_system.h"
#include "platform_linux/x11_clipboard.h"
#include "platform/window_table.h"
#include "support/app_environment.h"
#include "support/desktop/page_controls.h"
#include "support/pulse_server.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/x_display.h"
#include "support/time_scale.h"

namespace orvane::test {

class WebKitDesktop {
 public:
  using Windows = platform::linux_desktop::GtkWindowSystem;
  using Options = platform::linux_desktop::GtkWindowSystemOptions;

  // `screen`: the display's size, width x height x depth; `drawing`: how the web views draw.
  explicit WebKitDesktop(const std::string& screen = "1280x800x24", WebDrawing drawing = WebDrawing::kWithoutCompositing)
      : display_(/*with_window_manager=*/true, screen),
        compositing_("WEBKIT_DISABLE_COMPOSITING_MODE",
                     drawing == WebDrawing::kWithoutCompositing ? std::optional<std::string>("1") : std::nullopt) {}

  // The user's config.json before start-up.
  void write_config(const std::string& config_json) {
    std::filesystem::create_directories(config_dir());
    std::ofstream(config_dir() / "config.json") << config_json;
  }

  // Starts the application with every window of the window table and loads their pages.
  ::testing::AssertionResult start(Options options = {}) {
    if (!display_.ready()) return ::testing::AssertionFailure() << "cannot start Xvfb with openbox";
    auto created = Windows::create(platform::front_end_assets(), std::move(options));
    if (!created) return ::testing::AssertionFailure() << created.error();
    windows = std::move(*created);
    app = std::make_unique<FakeApplication<Windows>>(windows, core::runtime::RuntimeOptions{}, home_ / ".window-state.json");
    // The application's clipboard is the display's, as the user's is: a test can paste what xclip put there.
    auto clipboard = platform::linux_desktop::X11Clipboard::open();
    if (!clipboard) return ::testing::AssertionFailure() << clipboard.error();
    app->desktop.use_clipboard(std::move(*clipboard));
    router_ = std::make_unique<platform::IpcRouter>(app->commands, app->framework, app->runtime);
    auto setup = app->setup([this] { return windows->create_windows(platform::window_table(), *router_); });
    if (!setup) return ::testing::AssertionFailure() << setup.error();
    windows->load_pages();
    return ::testing::AssertionSuccess();
  }

  std::filesystem::path config_dir() const { return home_ / "Orvane"; }

  // The value of `script` in the page of the window `label`; a failed script gives its error as a string.
  nlohmann::json read(const std::string& script, const std::string& label = "main") {
    auto value = windows->evaluate_script(label, script, scaled(std::chrono::seconds(10)));
    if (!value) return "script failed: " + value.error();
    return nlohmann::json::parse(*value, nullptr, false);
  }

  // Serves the windows until the script expression `condition` holds in the page of `label`.
  ::testing::AssertionResult wait_for(const std::string& condition,
                                      std::chrono::milliseconds timeout = std::chrono::seconds(30),
                                      const std::string& label = "main") {
    const auto end = deadline_after(timeout);
    for (;;) {
      if (read("Boolean(" + condition + ")", label) == true) return ::testing::AssertionSuccess();
      if (std::chrono::steady_clock::now() >= end) {
        return ::testing::AssertionFailure() << "still false: " << condition << "\nthe page shows: "
                                             << read("document.body.innerText", label);
      }
      windows->run_until([] { return false; }, std::chrono::milliseconds(100));
    }
  }

  // Runs `xdotool <arguments>` while the windows are served (it may wait for them).
  ::testing::AssertionResult xdotool(const std::string& arguments) {
    auto status =
        std::async(std::launch::async, [command = "xdotool " + arguments] { return std::system(command.c_str()); });
    const bool ended = windows->run_until(
        [&] { return status.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        scaled(std::chrono::seconds(60)));
    if (!ended) return ::testing::AssertionFailure() << "xdotool " << arguments << " did not end";
    if (const int code = status.get(); code != 0) {
      return ::testing::AssertionFailure() << "xdotool " << arguments << " failed with " << code;
    }
    return ::testing::AssertionSuccess();
  }

  // The main window shown, managed by the window manager and given the
  // keyboard, as the window manager does for a click on it.
  ::testing::AssertionResult activate_main_window() {
    const std::string window = main_window();
    if (window.empty()) return ::testing::AssertionFailure() << "no window named Orvane is shown";
    auto managed = std::async(std::launch::async, [id = std::stoul(window)] {
      return managed_by_window_manager(id, std::chrono::seconds(60));
    });
    windows->run_until([&] { return managed.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                       scaled(std::chrono::seconds(70)));
    if (!managed.get()) {
      return ::testing::AssertionFailure() << "the main window is shown, but the window manager has not managed it";
    }
    return xdotool("windowactivate --sync " + window);
  }

  // Keys pressed in the focused window: "Return", "shift+Tab Right".
  ::testing::AssertionResult press(const std::string& keys) { return xdotool("key --delay 80 " + keys); }
  // Plain words typed in the focused window (they pass through the shell in double quotes).
  ::testing::AssertionResult type(const std::string& text) {
    return xdotool("type --delay 40 " + nlohmann::json(text).dump());
  }

  // A script expression for the first button under `scope` whose text is `text`.
  static std::string button(const std::string& scope, const std::string& text) {
    return "[...document.querySelectorAll(" + nlohmann::json(scope + " button").dump() +
           ")].find((button) => button.textContent.trim() === " + nlohmann::json(text).dump() + ")";
  }

  // A mouse click in the middle of the element the script expression `element`
  // gives, as a user makes it: the pointer goes to the element once it is
  // laid out (which shows what shows on hover), and clicks once the element
  // can take it, the same state read three times 100 ms apart.
  ::testing::AssertionResult click(const std::string& element) {
    const std::string box = "(" + element + ")?.getBoundingClientRect()";
    if (auto shown = wait_for(box + "?.width > 0 && " + box + ".height > 0"); !shown) return shown;
    const std::string window = main_window();
    if (window.empty()) return ::testing::AssertionFailure() << "no window named Orvane is shown";
    const auto middle = read("(() => { const r = " + box +
                             "; return [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)]; })()");
    if (!middle.is_array()) return ::testing::AssertionFailure() << element << ": " << middle.dump();
    if (auto moved = xdotool("mousemove --window " + window + " " + std::to_string(middle[0].get<int>()) + " " +
                             std::to_string(middle[1].get<int>()));
        !moved) {
      return moved;
    }
    const std::string state = control_state_expression(element);
    nlohmann::json last;
    int same = 0;
    const auto end = deadline_after(std::chrono::seconds(30));
    while (same < 3) {
      if (std::chrono::steady_clock::now() >= end) {
        return ::testing::AssertionFailure() << element << " never took a click: " << last.dump()
                                             << "\nthe page shows: " << read("document.body.innerText");
      }
      windows->run_until([] { return false; }, std::chrono::milliseconds(100));
      nlohmann::json now = read(state);
      const bool ready = now.is_string() && !now.get<std::string>().starts_with("not ");
      same = ready && now == last ? same + 1 : ready ? 1 : 0;
      last = std::move(now);
    }
    int x = 0, y = 0, width = 0, height = 0;
    std::istringstream(last.get<std::string>()) >> x >> y >> width >> height;
    return xdotool("mousemove --window " + window + " " + std::to_string(x + width / 2) + " " +
                   std::to_string(y + height / 2) + " click 1");
  }

  // The main window's X id, found once: it is one window for the test's whole
  // life, and a search walks every window of the display, which fails when
  // another one (a tooltip, a menu) goes away during the walk.
  std::string main_window() {
    if (!main_window_.empty()) return main_window_;
    auto found = std::async(std::launch::async, [] {
      return run_command("timeout 60 xdotool search --sync --onlyvisible --name '^Orvane$' 2>/dev/null | head -n 1");
    });
    windows->run_until([&] { return found.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                       scaled(std::chrono::seconds(70)));
    std::string id = found.get();
    while (!id.empty() && (id.back() == '\n' || id.back() == '\r')) id.pop_back();
    if (!id.empty() && id.find_first_not_of("0123456789") == std::string::npos) main_window_ = id;
    return main_window_;
  }

  // The screen as it is now, into web/test-results/<name>.png beside the browser tests' pictures.
  ::testing::AssertionResult screenshot(const std::string& name) {
    std::filesystem::create_directories(ORVANE_WEB_TEST_RESULTS);
    const std::string path = std::string(ORVANE_WEB_TEST_RESULTS) + "/" + name + ".png";
    auto status = std::async(std::launch::async, [command = "import -window root " + path] { return std::system(command.c_str()); });
    windows->run_until([&] { return status.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                       scaled(std::chrono::seconds(30)));
    if (const int code = status.get(); code != 0) return ::testing::AssertionFailure() << "import failed with " << code;
    return ::testing::AssertionSuccess();
  }

  // A first start's onboarding walked by keyboard from its welcome to its
  // model step, as a new user walks it.
  ::testing::AssertionResult walk_onboarding_to_model_step() {
    if (auto shown = wait_for(onboarding_step("welcome"), std::chrono::seconds(60)); !shown) return shown;
    if (auto active = activate_main_window(); !active) return active;
    for (const auto& step : kOnboardingToModelStep) {
      if (auto shown = wait_for(onboarding_step(step.name)); !shown) return shown;
      if (auto pressed = press(step.keys); !pressed) return pressed;
    }
    return wait_for(onboarding_step("model"));
  }

  // Started, through onboarding as a new user who chose their own model
  // services, on to the 助理 page with its composer ready.
  ::testing::AssertionResult open_chat_as_new_user() {
    if (auto started = start(); !started) return started;
    if (auto walked = walk_onboarding_to_model_step(); !walked) return walked;
    if (auto pressed = press(kOwnModelServicesKeys); !pressed) return pressed;
    if (auto model = wait_for("document.querySelector('.app-frame .page[data-page=\"model\"]:not([hidden])')"); !model) {
      return model;
    }
    if (auto clicked = click(button(".sidebar-nav", "助理")); !clicked) return clicked;
    return wait_for("document.querySelector('.page[data-page=\"chat\"]:not([hidden]) .chat-input:not([disabled])')");
  }

  // Onboarding shows step `name` with the keyboard at one of its controls.
  static std::string onboarding_step(const std::string& name) {
    return "document.querySelector('.onboarding.shown[data-step=\"" + name +
           "\"]') && document.activeElement?.hasAttribute('data-step-focus')";
  }

 private:
  // First, so that they outlast the windows and the application.
  XDisplay display_;
  TempDir home_;
  ScopedEnv home_env_{"HOME", home_.path().string()};
  ScopedEnv data_env_{"XDG_DATA_HOME", (home_ / "data").string()};
  ScopedEnv cache_env_{"XDG_CACHE_HOME", (home_ / "cache").string()};
  ScopedEnv compositing_;
  core::ScopedConfigBaseOverride config_base_{home_.path()};
  std::string main_window_;  // its X id once found (main_window)

 public:
  std::shared_ptr<Windows> windows;
  std::unique_ptr<FakeApplication<Windows>> app;

 private:
  std::unique_ptr<platform::IpcRouter> router_;  // last: it calls into the application
};

}  // namespace orvane::test
