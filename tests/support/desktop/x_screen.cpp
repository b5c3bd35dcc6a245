#include "support/desktop/x_screen.h"
#include "support/time_scale.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <thread>
#include <unordered_set>

// Last: Xlib's macros (None, Status) would rename names of ours.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace orvane::test {

namespace x_screen {

using Connection = std::unique_ptr<Display, int (*)(Display*)>;

Connection connect() { return Connection(XOpenDisplay(nullptr), XCloseDisplay); }

std::vector<std::uint32_t> read_pixels(Display* display, Window drawable, int x, int y, int width, int height,
                                       std::uint32_t mask) {
  std::vector<std::uint32_t> pixels;
  XImage* image = XGetImage(display, drawable, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                            AllPlanes, ZPixmap);
  if (image == nullptr) return pixels;
  pixels.reserve(static_cast<std::size_t>(image->width) * image->height);
  for (int row = 0; row < image->height; ++row) {
    for (int column = 0; column < image->width; ++column) {
      pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, column, row)) & mask);
    }
  }
  XDestroyImage(image);
  return pixels;
}

bool viewable(Display* display, Window window) {
  XWindowAttributes attributes;
  return XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

// With `only_viewable`, the first of them that is viewable.
Window find_titled(Display* display, Window window, const std::string& title, bool only_viewable = false) {
  char* name = nullptr;
  if (XFetchName(display, window, &name) != 0 && name != nullptr) {
    const bool same = title == name;
    XFree(name);
    if (same && (!only_viewable || viewable(display, window))) return window;
  }
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && found == 0; ++i) found = find_titled(display, children[i], title, only_viewable);
  if (children != nullptr) XFree(children);
  return found;
}

// A window may go while it is read: its errors are not the test's.
int ignore_errors(Display*, XErrorEvent*) { return 0; }

}  // namespace x_screen

std::string ScreenArea::text() const {
  return std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(x) + "+" + std::to_string(y);
}

std::vector<std::uint32_t> screen_pixels(const ScreenArea& area) {
  auto display = x_screen::connect();
  if (!display || area.empty()) return {};
  return x_screen::read_pixels(display.get(), DefaultRootWindow(display.get()), area.x, area.y, area.width,
                               area.height, 0xFFFFFF);
}

std::size_t differing(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
  if (a.size() != b.size()) return std::max(a.size(), b.size());
  std::size_t count = 0;
  for (std::size_t i = 0; i < a.size(); ++i) count += a[i] != b[i];
  return count;
}

std::vector<std::uint32_t> settled_screen_pixels(const ScreenArea& area, std::chrono::milliseconds steady,
                                                 const std::function<void(std::chrono::milliseconds)>& pause,
                                                 std::chrono::milliseconds guard) {
  constexpr std::chrono::milliseconds kApart(100);
  const auto deadline = deadline_after(guard);
  std::vector<std::uint32_t> last = screen_pixels(area);
  std::chrono::milliseconds same(0);
  while (same < steady) {
    if (std::chrono::steady_clock::now() >= deadline) return {};
    if (pause) {
      pause(kApart);
    } else {
      std::this_thread::sleep_for(kApart);
    }
    auto now = screen_pixels(area);
    same = !now.empty() && now == last ? same + kApart : std::chrono::milliseconds(0);
    last = std::move(now);
  }
  return last;
}

bool save_ppm(const std::string& path, const std::vector<std::uint32_t>& pixels, int width) {
  if (width <= 0 || pixels.size() % static_cast<std::size_t>(width) != 0) return false;
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << width << ' ' << pixels.size() / static_cast<std::size_t>(width) << "\n255\n";
  for (const std::uint32_t pixel : pixels) {
    const char rgb[3] = {static_cast<char>(pixel >> 16), static_cast<char>(pixel >> 8), static_cast<char>(pixel)};
    out.write(rgb, 3);
  }
  return static_cast<bool>(out);
}

std::size_t distinct(const std::vector<std::uint32_t>& pixels) {
  return std::unordered_set<std::uint32_t>(pixels.begin(), pixels.end()).size();
}

std::size_t ShownWindow::opaque() const {
  if (depth != 32) return pixels.size();
  return static_cast<std::size_t>(std::ranges::count_if(pixels, [](std::uint32_t pixel) { return (pixel >> 24) != 0; }));
}

std::optional<ShownWindow> named_window(const std::string& title) {
  auto display = x_screen::connect();
  if (!display) return std::nullopt;
  const auto previous = XSetErrorHandler(x_screen::ignore_errors);
  std::optional<ShownWindow> shown;
  const Window root = DefaultRootWindow(display.get());
  const Window window = x_screen::find_titled(display.get(), root, title);
  XWindowAttributes attributes;
  if (window != 0 && XGetWindowAttributes(display.get(), window, &attributes) != 0) {
    shown.emplace();
    shown->id = window;
    shown->viewable = attributes.map_state == IsViewable;
    shown->depth = attributes.depth;
    shown->area.width = attributes.width;
    shown->area.height = attributes.height;
    Window child = 0;
    XTranslateCoordinates(display.get(), window, root, 0, 0, &shown->area.x, &shown->area.y, &child);
    if (shown->viewable) {
      shown->pixels = x_screen::read_pixels(display.get(), window, 0, 0, attributes.width, attributes.height,
                                            attributes.depth == 32 ? 0xFFFFFFFF : 0xFFFFFF);
    }
  }
  XSync(display.get(), False);
  XSetErrorHandler(previous);
  return shown;
}

bool ask_to_close(const std::string& title) {
  auto display = x_screen::connect();
  if (!display) return false;
  const Window window = x_screen::find_titled(display.get(), DefaultRootWindow(display.get()), title, true);
  if (window == 0) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display.get(), "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display.get(), "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  const bool sent = XSendEvent(display.get(), window, False, NoEventMask, &event) != 0;
  XSync(display.get(), False);
  return sent;
}

}  // namespace orvane::test
