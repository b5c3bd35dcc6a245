// The recording overlay's show after the hotkey, as the user sees it: the
// real executable on a fresh home with the stand-in local model and a
// private microphone, on a private Xvfb with openbox, its onboarding walked
// by keyboard (until then the hotkeys are paused). Right Alt is held; the
// time runs until the overlay's window is on the screen and painted (its
// pixels no longer one flat colour). The first show after the start, then
// later shows once the overlay has gone off-screen again; each round starts
// the application anew. Figures: the medians of the rounds.
// Run inside dbus-run-session, as a desktop session would provide a bus.
#include <benchmark/benchmark.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/onboarding_walk.h"
#include "run_figures.h"
#include "support/app_environment.h"
#include "support/files.h"
#include "support/pulse_server.h"
#include "support/running_child.h"
#include "support/temp_dir.h"
#include "desktop_bench.h"
#include "support/x_display.h"

// Last: Xlib's macros (None, Bool, Status ...) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace orvane::bench::overlay_show {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Right Alt held records.
constexpr const char* kConfig = R"({
  "config_version": 3,
  "language": "zh",
  "unified_hotkey_mode": "LongPressRecord",
  "unified_hotkey": {"keys": ["RAlt"], "block_keys": true}
})";
constexpr const char* kOverlayTitle = "Recording";

struct Desktop {
  orvane::test::XDisplay display{true};
  orvane::test::PulseServer pulse;
};

Desktop& desktop() {
  static Desktop instance;
  return instance;
}

// The window titled `title` at most `depth` levels below `parent` (the
// window manager's frames hold the clients); none before it is mapped.
std::optional<Window> window_titled(Display* x, Window parent, const char* title, int depth) {
  Window root_return, parent_return, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(x, parent, &root_return, &parent_return, &children, &count)) return std::nullopt;
  std::optional<Window> found;
  for (unsigned i = 0; i < count && !found; ++i) {
    char* name = nullptr;
    if (XFetchName(x, children[i], &name) && name) {
      if (std::string(name) == title) found = children[i];
      XFree(name);
    }
    if (!found && depth > 1) found = window_titled(x, children[i], title, depth - 1);
  }
  if (children) XFree(children);
  return found;
}

std::optional<Window> overlay_window(Display* x) { return window_titled(x, DefaultRootWindow(x), kOverlayTitle, 3); }

enum class Sight { away, on_screen_unpainted, shown };

Sight overlay_sight(Display* x) {
  const auto window = overlay_window(x);
  if (!window) return Sight::away;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(x, *window, &attributes) || attributes.map_state != IsViewable) return Sight::away;
  int left = 0, top = 0;
  Window child;
  XTranslateCoordinates(x, *window, DefaultRootWindow(x), 0, 0, &left, &top, &child);
  const int screen_width = DisplayWidth(x, DefaultScreen(x)), screen_height = DisplayHeight(x, DefaultScreen(x));
  if (left < 0 || top < 0 || left + attributes.width > screen_width || top + attributes.height > screen_height) {
    return Sight::away;
  }
  XImage* image = XGetImage(x, *window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  if (!image) return Sight::on_screen_unpainted;
  const unsigned long first = XGetPixel(image, 0, 0);
  bool flat = true;
  for (int y = 0; y < attributes.height && flat; y += 2) {
    for (int x0 = 0; x0 < attributes.width && flat; x0 += 2) flat = XGetPixel(image, x0, y) == first;
  }
  XDestroyImage(image);
  return flat ? Sight::on_screen_unpainted : Sight::shown;
}

bool key(const char* action) { return std::system((std::string("xdotool ") + action + " Alt_R").c_str()) == 0; }

// Holds Right Alt until the overlay shows; its time, or none within 10 s.
std::optional<double> show_time(Display* x, orvane::test::RunningChild& app) {
  const auto start = Clock::now();
  if (!key("keydown")) return std::nullopt;
  std::optional<double> shown;
  while (!shown && Clock::now() - start < 10s) {
    if (overlay_sight(x) == Sight::shown) shown = std::chrono::duration<double>(Clock::now() - start).count();
    app.wait_for_output("\x01", 2ms);  // keeps its output pipe from filling
  }
  std::this_thread::sleep_for(300ms);  // a recording long enough to count
  key("keyup");
  // Away again before the next show: the result shown and the overlay parked.
  const auto released = Clock::now();
  while (overlay_sight(x) != Sight::away && Clock::now() - released < 15s) app.wait_for_output("\x01", 20ms);
  std::this_thread::sleep_for(1s);
  return shown;
}

// The walk of the end-to-end tests (e2e/onboarding_walk.h), without their assertions.
bool walk_onboarding(orvane::test::RunningChild& app) {
  if (!app.wait_for_output("[Onboarding] Step 0 (welcome) shown", 60s)) return false;
  if (std::system("xdotool search --sync --onlyvisible --name '^Orvane$' windowactivate --sync") != 0) return false;
  auto step = [&](int index, const std::string& name, const std::string& keys) {
    return app.wait_for_output("[Onboarding] Step " + std::to_string(index) + " (" + name + ") shown", 60s) &&
           std::system(("xdotool key --delay 80 " + keys).c_str()) == 0;
  };
  int index = 0;
  for (const auto& each : orvane::test::kOnboardingToModelStep) {
    if (!step(index++, each.name, each.keys)) return false;
  }
  return step(index, "model", orvane::test::kOwnModelServicesKeys) &&
         app.wait_for_output("[Keyboard] Global hotkeys resumed", 60s);
}

void OverlayShowAfterHotkey(benchmark::State& state) {
  Desktop& d = desktop();
  if (!d.display.ready() || !d.pulse.ready()) {
    state.SkipWithError("no Xvfb with openbox, or no PulseAudio");
    return;
  }
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });  // windows come and go between requests
  Display* x = XOpenDisplay(d.display.name().c_str());
  std::vector<double> first_shows, later_shows;
  for (auto _ : state) {
    orvane::test::TempDir home;
    const fs::path config = home.path() / "config" / "Orvane";
    fs::create_directories(config / "models");
    fs::create_directories(home.path() / "run");
    fs::permissions(home.path() / "run", fs::perms::owner_all);
    fs::copy(orvane::test::fixture_path("onnx/sensevoice-small"), config / "models" / "sensevoice-small");
    std::ofstream(config / "config.json") << kConfig;
    auto env = orvane::test::app_environment(d.display.name(), home.path());
    env.push_back("PULSE_SERVER=" + d.pulse.address());
    orvane::test::RunningChild app({orvane::bench::built("src/orvane").string()}, env);
    if (!walk_onboarding(app)) {
      state.SkipWithError("the onboarding did not finish");
      break;
    }
    app.wait_for_output("\x01", 1s);
    const auto first = show_time(x, app);
    std::optional<double> later;
    for (int i = 0; i < 3; ++i) {
      later = show_time(x, app);
      if (later) later_shows.push_back(*later);
    }
    app.stop(SIGKILL, 10s);
    if (!first || !later) {
      state.SkipWithError("the overlay never showed");
      break;
    }
    first_shows.push_back(*first);
    state.SetIterationTime(*first);
  }
  XCloseDisplay(x);
  state.counters["first_show_ms"] = orvane::bench::median(first_shows) * 1000;
  state.counters["later_show_ms"] = orvane::bench::median(later_shows) * 1000;
  state.counters["load"] = orvane::bench::load_average();
}
BENCHMARK(OverlayShowAfterHotkey)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(orvane::bench::rounds(3));

}  // namespace orvane::bench::overlay_show
