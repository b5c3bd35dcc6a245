// Launch to the main window's first painted frame, side by side with the
// floor under it: a bare WebKitGTK window of our own (bare_web_window) that
// shows a static page of the same asset table. Both are watched from outside
// the same way, on a private Xvfb: the window's pixels are read with
// XGetImage until they are not one flat colour. For the real executable
// (fresh profile) the first page's content is timed too: the first frame
// that no longer has the loading screen's look (a title bar, then only the
// centred logo and its line on an otherwise flat background).
// Run inside dbus-run-session, as a desktop session would provide a bus.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "run_figures.h"
#include "support/app_environment.h"
#include "support/running_child.h"
#include "support/temp_dir.h"
#include "desktop_bench.h"
#include "support/x_display.h"

namespace orvane::bench::main_window_first_paint {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The main window's title; the bare window takes the same one.
constexpr const char* kWindowTitle = "Orvane";

std::optional<Window> mapped_window_titled(Display* x, const char* title) {
  Window root_return, parent_return, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(x, DefaultRootWindow(x), &root_return, &parent_return, &children, &count)) return std::nullopt;
  std::optional<Window> found;
  for (unsigned i = 0; i < count && !found; ++i) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(x, children[i], &attributes) || attributes.map_state != IsViewable) continue;
    char* name = nullptr;
    if (XFetchName(x, children[i], &name) && name) {
      if (std::string(name) == title) found = children[i];
      XFree(name);
    }
  }
  if (children) XFree(children);
  return found;
}

enum class Look { unreadable, flat, loading_screen, page };

// How a frame looks. Below the title bar, the loading screen paints only its
// logo and line in a small box in the middle, on the page's background (the
// first pixel below the title bar); a page paints beyond that box or in
// another background.
Look look_of(Display* x, Window window) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(x, window, &attributes)) return Look::unreadable;
  const int width = attributes.width, height = attributes.height;
  XImage* image = XGetImage(x, window, 0, 0, width, height, AllPlanes, ZPixmap);
  if (!image) return Look::unreadable;
  const unsigned long first = XGetPixel(image, 0, 0);
  const int title_bar = 48;
  const unsigned long background = XGetPixel(image, 0, title_bar);
  bool flat = true, outside_centre_flat = true;
  for (int y = 0; y < height; y += 2) {
    for (int x0 = 0; x0 < width; x0 += 2) {
      const unsigned long pixel = XGetPixel(image, x0, y);
      if (pixel != first) flat = false;
      const bool centre = std::abs(x0 - width / 2) < 90 && std::abs(y - height / 2) < 90;
      if (y >= title_bar && !centre && pixel != background) outside_centre_flat = false;
    }
  }
  XDestroyImage(image);
  if (flat) return Look::flat;
  return outside_centre_flat ? Look::loading_screen : Look::page;
}

struct Launch {
  double first_paint = 0;    // seconds
  double page_content = 0;   // seconds; 0 when not waited for
  bool ok = false;
};

Launch launch(const std::vector<std::string>& argv, bool wait_for_page) {
  orvane::test::TempDir home;
  fs::create_directories(home.path() / "run");
  chmod((home.path() / "run").c_str(), 0700);
  // A window found may be gone by the next request (the application's start-up windows come and go).
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  Display* x = XOpenDisplay(orvane::bench::bench_display().name().c_str());
  Launch result;
  if (!x) return result;
  const auto start = Clock::now();
  orvane::test::RunningChild child(argv, orvane::test::app_environment(orvane::bench::bench_display().name(), home.path()));
  const auto deadline = start + 60s;
  auto seconds = [&start] { return std::chrono::duration<double>(Clock::now() - start).count(); };
  while (Clock::now() < deadline) {
    child.wait_for_output("\x01", 1ms);  // keeps its output pipe from filling
    if (auto window = mapped_window_titled(x, kWindowTitle)) {
      const Look look = look_of(x, *window);
      if (look != Look::flat && look != Look::unreadable && result.first_paint == 0) result.first_paint = seconds();
      if (look == Look::page) result.page_content = seconds();
      if (result.first_paint != 0 && (!wait_for_page || result.page_content != 0)) {
        result.ok = true;
        break;
      }
    }
    std::this_thread::sleep_for(5ms);
  }
  child.stop(SIGKILL, 10s);
  XCloseDisplay(x);
  return result;
}

// Each iteration launches the bare window and then the application, so a
// machine whose speed drifts during the run slows both alike; the ratios of
// the means are the figures to read. The iteration time is the application's
// first paint.
void MainWindowAgainstBareWindow(benchmark::State& state) {
  if (!orvane::bench::bench_display().ready()) {
    state.SkipWithError("no Xvfb");
    return;
  }
  double bare = 0, paint = 0, content = 0;
  for (auto _ : state) {
    const auto floor = launch({orvane::bench::built("bench/orvane_bench_bare_web_window").string()}, false);
    const auto app = launch({orvane::bench::built("src/orvane").string()}, true);
    if (!floor.ok || !app.ok) {
      state.SkipWithError("a window never painted");
      return;
    }
    bare += floor.first_paint;
    paint += app.first_paint;
    content += app.page_content;
    state.SetIterationTime(app.first_paint);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["bare_ms"] = bare / n * 1000;
  state.counters["paint_ms"] = paint / n * 1000;
  state.counters["content_ms"] = content / n * 1000;
  state.counters["paint_vs_bare"] = paint / bare;
  state.counters["content_vs_bare"] = content / bare;
}

BENCHMARK(MainWindowAgainstBareWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(orvane::bench::rounds(10));

}  // namespace orvane::bench::main_window_first_paint
