// Project headers come first: X's macros (None, Status ...) would clash with their names.
#include "screenshot/x11/x11_capture_facility.h"

#include "input/focus_capture.h"
#include "input/x11/x11_connection.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrandr.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <mutex>

namespace orvane::screenshot {

namespace x11_capture_facility {
namespace {

struct XFreeDeleter {
  void operator()(void* data) const {
    if (data) XFree(data);
  }
};

// XDestroyImage is a macro over the image's own function.
struct ImageDestroyer {
  void operator()(XImage* image) const { XDestroyImage(image); }
};

struct Rect {
  int x = 0;
  int y = 0;
  unsigned width = 0;
  unsigned height = 0;

  bool intersects(const Rect& other) const {
    return x < other.x + static_cast<int>(other.width) && other.x < x + static_cast<int>(width) &&
           y < other.y + static_cast<int>(other.height) && other.y < y + static_cast<int>(height);
  }
};

// 32-bit BGRX (the ZPixmap of a 24- or 32-bit TrueColor visual) as RGBA, alpha 255.
RgbaImage rgba_from(const XImage& image) {
  RgbaImage out{static_cast<std::uint32_t>(image.width), static_cast<std::uint32_t>(image.height), {}};
  out.pixels.resize(static_cast<std::size_t>(image.width) * image.height * 4);
  std::uint8_t* to = out.pixels.data();
  for (int row = 0; row < image.height; ++row) {
    const auto* from = reinterpret_cast<const std::uint8_t*>(image.data) + static_cast<std::size_t>(row) * image.bytes_per_line;
    for (int column = 0; column < image.width; ++column, from += 4, to += 4) {
      to[0] = from[2];
      to[1] = from[1];
      to[2] = from[0];
      to[3] = 255;
    }
  }
  return out;
}

class X11CaptureFacility final : public CaptureFacility {
 public:
  explicit X11CaptureFacility(input::x11::DisplayPtr display)
      : display_(std::move(display)), root_(DefaultRootWindow(display_.get())) {
    int major = 0, minor = 0;
    Bool pixmaps = False;
    shm_ = XShmQueryExtension(display_.get()) && XShmQueryVersion(display_.get(), &major, &minor, &pixmaps);
  }
  ~X11CaptureFacility() override { release_segment(); }

  Result<std::vector<MonitorInfo>> monitors() override {
    std::lock_guard lock(mutex_);
    return list_monitors();
  }

  Result<ScreenPoint> cursor_position() override {
    std::lock_guard lock(mutex_);
    Window root = None, child = None;
    int x = 0, y = 0, window_x = 0, window_y = 0;
    unsigned mask = 0;
    if (!XQueryPointer(display_.get(), root_, &root, &child, &x, &y, &window_x, &window_y, &mask)) {
      return fail("the pointer is on another screen");
    }
    return ScreenPoint{x, y};
  }

  Result<MonitorInfo> monitor_at(ScreenPoint point) override {
    std::lock_guard lock(mutex_);
    auto listed = list_monitors();
    if (!listed) return fail(listed.error());
    for (const MonitorInfo& monitor : *listed) {
      if (point.x >= monitor.x && point.y >= monitor.y && point.x < monitor.x + static_cast<int>(monitor.width) &&
          point.y < monitor.y + static_cast<int>(monitor.height)) {
        return monitor;
      }
    }
    return fail(fmt::format("no monitor contains the point ({}, {})", point.x, point.y));
  }

  Result<RgbaImage> capture_monitor(const MonitorInfo& monitor) override {
    std::lock_guard lock(mutex_);
    return read_pixels(root_, Rect{monitor.x, monitor.y, monitor.width, monitor.height});
  }

  Result<std::vector<CaptureWindow>> windows() override {
    std::lock_guard lock(mutex_);
    auto stacking = stacking_order();
    if (!stacking) return fail(stacking.error());
    const Window active = window_property(root_, "_NET_ACTIVE_WINDOW", XA_WINDOW).value_or(None);
    const auto desktop = cardinal(root_, "_NET_CURRENT_DESKTOP");
    std::vector<CaptureWindow> listed;
    for (auto window = stacking->rbegin(); window != stacking->rend(); ++window) {
      if (auto entry = describe(*window, active, desktop)) listed.push_back(std::move(*entry));
    }
    return listed;
  }

  Result<RgbaImage> capture_window(const CaptureWindow& window, bool strict) override {
    std::lock_guard lock(mutex_);
    const Window id = window.id;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display_.get(), id, &attributes)) return fail("the window is gone");
    if (attributes.map_state != IsViewable) return fail("the window is not viewable");
    const Rect area = on_screen(id, attributes);
    // A compositing manager keeps each window's own contents off screen.
    if (compositor_running()) return read_pixels(id, Rect{0, 0, area.width, area.height});
    if (strict && covered(id, area)) return fail("window is covered");
    return read_pixels(root_, clipped_to_screen(area));
  }

 private:
  Atom atom(const char* name) { return XInternAtom(display_.get(), name, False); }

  Result<std::vector<MonitorInfo>> list_monitors() {
    int count = 0;
    std::unique_ptr<XRRMonitorInfo, void (*)(XRRMonitorInfo*)> found(
        XRRGetMonitors(display_.get(), root_, True, &count), [](XRRMonitorInfo* info) {
          if (info) XRRFreeMonitors(info);
        });
    if (!found) return fail("RandR lists no monitors");
    std::vector<MonitorInfo> listed;
    for (int i = 0; i < count; ++i) {
      const XRRMonitorInfo& info = found.get()[i];
      MonitorInfo monitor{static_cast<std::uint32_t>(i), info.x, info.y, static_cast<std::uint32_t>(info.width),
                          static_cast<std::uint32_t>(info.height)};
      if (info.primary) {
        listed.insert(listed.begin(), monitor);
      } else {
        listed.push_back(monitor);
      }
    }
    return listed;
  }

  Result<std::vector<Window>> stacking_order() {
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_.get(), root_, atom("_NET_CLIENT_LIST_STACKING"), 0, 65536, False, XA_WINDOW,
                           &actual, &format, &count, &after, &data) != Success ||
        actual != XA_WINDOW || format != 32) {
      if (data) XFree(data);
      return fail("the window manager keeps no _NET_CLIENT_LIST_STACKING");
    }
    std::unique_ptr<unsigned char, XFreeDeleter> owned(data);
    const auto* windows = reinterpret_cast<const unsigned long*>(data);
    return std::vector<Window>(windows, windows + count);
  }

  std::vector<unsigned long> long_property(Window window, const char* name, Atom type) {
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> values;
    if (XGetWindowProperty(display_.get(), window, atom(name), 0, 1024, False, type, &actual, &format, &count, &after,
                           &data) == Success &&
        data && format == 32) {
      const auto* items = reinterpret_cast<const unsigned long*>(data);
      values.assign(items, items + count);
    }
    if (data) XFree(data);
    return values;
  }

  std::optional<Window> window_property(Window window, const char* name, Atom type) {
    auto values = long_property(window, name, type);
    if (values.empty()) return std::nullopt;
    return static_cast<Window>(values.front());
  }

  std::optional<std::uint32_t> cardinal(Window window, const char* name) {
    auto values = long_property(window, name, XA_CARDINAL);
    if (values.empty()) return std::nullopt;
    return static_cast<std::uint32_t>(values.front());
  }

  std::optional<std::string> text_property(Window window, const char* name, Atom type) {
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::optional<std::string> text;
    if (XGetWindowProperty(display_.get(), window, atom(name), 0, 4096, False, type, &actual, &format, &count, &after,
                           &data) == Success &&
        data && format == 8) {
      text.emplace(reinterpret_cast<char*>(data), count);
    }
    if (data) XFree(data);
    return text;
  }

  bool has_class(Window window) {
    XClassHint hint{};
    if (!XGetClassHint(display_.get(), window, &hint)) return false;
    const bool named = hint.res_class != nullptr && hint.res_class[0] != '\0';
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
    return named;
  }

  bool has_atom(const std::vector<unsigned long>& atoms, const char* name) {
    const Atom wanted = atom(name);
    return std::ranges::find(atoms, wanted) != atoms.end();
  }

  // The window as the list shows it; none for the windows the list leaves out.
  std::optional<CaptureWindow> describe(Window id, Window active, std::optional<std::uint32_t> desktop) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display_.get(), id, &attributes)) return std::nullopt;
    if (attributes.width <= 0 || attributes.height <= 0 || !has_class(id)) return std::nullopt;
    const auto types = long_property(id, "_NET_WM_WINDOW_TYPE", XA_ATOM);
    if (has_atom(types, "_NET_WM_WINDOW_TYPE_DESKTOP")) return std::nullopt;
    const auto on_desktop = cardinal(id, "_NET_WM_DESKTOP");
    if (desktop && on_desktop && *on_desktop != 0xFFFFFFFFu && *on_desktop != *desktop) return std::nullopt;
    CaptureWindow window{.id = static_cast<std::uint32_t>(id)};
    window.title = text_property(id, "_NET_WM_NAME", atom("UTF8_STRING"));
    if (!window.title || window.title->empty()) window.title = text_property(id, "WM_NAME", AnyPropertyType);
    const bool utility = has_atom(types, "_NET_WM_WINDOW_TYPE_UTILITY") || has_atom(types, "_NET_WM_WINDOW_TYPE_TOOLBAR");
    if (utility && (!window.title || window.title->empty())) return std::nullopt;
    window.pid = cardinal(id, "_NET_WM_PID");
    if (window.pid && *window.pid == static_cast<std::uint32_t>(::getpid())) return std::nullopt;
    if (window.pid) {
      if (const auto program = input::process_program_path(*window.pid)) window.app_name = input::app_name_from_path(*program);
    }
    window.width = static_cast<std::uint32_t>(attributes.width);
    window.height = static_cast<std::uint32_t>(attributes.height);
    window.minimised = has_atom(long_property(id, "_NET_WM_STATE", XA_ATOM), "_NET_WM_STATE_HIDDEN");
    window.foreground = id == active;
    return window;
  }

  bool compositor_running() {
    const std::string name = fmt::format("_NET_WM_CM_S{}", DefaultScreen(display_.get()));
    return XGetSelectionOwner(display_.get(), atom(name.c_str())) != None;
  }

  Rect on_screen(Window id, const XWindowAttributes& attributes) {
    int x = 0, y = 0;
    Window child = None;
    XTranslateCoordinates(display_.get(), id, root_, 0, 0, &x, &y, &child);
    return Rect{x, y, static_cast<unsigned>(attributes.width), static_cast<unsigned>(attributes.height)};
  }

  Rect clipped_to_screen(Rect area) {
    const int screen_width = DisplayWidth(display_.get(), DefaultScreen(display_.get()));
    const int screen_height = DisplayHeight(display_.get(), DefaultScreen(display_.get()));
    const int left = std::max(0, area.x), top = std::max(0, area.y);
    const int right = std::min(screen_width, area.x + static_cast<int>(area.width));
    const int bottom = std::min(screen_height, area.y + static_cast<int>(area.height));
    return Rect{left, top, static_cast<unsigned>(std::max(0, right - left)), static_cast<unsigned>(std::max(0, bottom - top))};
  }

  // Whether a viewable top-level window above `id` in the stack overlaps it.
  bool covered(Window id, const Rect& area) {
    auto stacking = stacking_order();
    if (!stacking) return true;
    auto self = std::ranges::find(*stacking, id);
    if (self == stacking->end()) return true;
    for (auto above = std::next(self); above != stacking->end(); ++above) {
      XWindowAttributes attributes{};
      if (!XGetWindowAttributes(display_.get(), *above, &attributes) || attributes.map_state != IsViewable) continue;
      if (on_screen(*above, attributes).intersects(area)) return true;
    }
    return false;
  }

  Result<RgbaImage> read_pixels(Drawable drawable, Rect area) {
    if (area.width == 0 || area.height == 0) return fail("nothing of it is on the screen");
    if (shm_) {
      if (auto image = read_shared(drawable, area)) return std::move(*image);
    }
    std::unique_ptr<XImage, ImageDestroyer> image(
        XGetImage(display_.get(), drawable, area.x, area.y, area.width, area.height, AllPlanes, ZPixmap));
    if (!image) return fail("the X server gave no pixels");
    if (image->bits_per_pixel != 32) return fail(fmt::format("{} bits per pixel are not read", image->bits_per_pixel));
    return rgba_from(*image);
  }

  // MIT-SHM: the pixels through a shared segment, without the copy over the
  // socket. The segment is kept for the next capture (grown when a larger
  // one comes); it is owner-only and already marked for removal, so it goes
  // when this connection and the server let go of it.
  std::optional<RgbaImage> read_shared(Drawable drawable, Rect area) {
    const int screen = DefaultScreen(display_.get());
    XShmSegmentInfo segment{};
    XImage* image = XShmCreateImage(display_.get(), DefaultVisual(display_.get(), screen),
                                    DefaultDepth(display_.get(), screen), ZPixmap, nullptr, &segment, area.width,
                                    area.height);
    if (!image) return std::nullopt;
    std::optional<RgbaImage> result;
    if (shared_segment(static_cast<std::size_t>(image->bytes_per_line) * image->height)) {
      image->data = segment_.shmaddr;
      image->obdata = reinterpret_cast<char*>(&segment_);
      if (XShmGetImage(display_.get(), drawable, image, area.x, area.y, AllPlanes) && image->bits_per_pixel == 32) {
        result = rgba_from(*image);
      }
    }
    image->data = nullptr;
    XDestroyImage(image);
    return result;
  }

  // A segment of at least `bytes` attached on both sides; false when the
  // server or the system refuses one.
  bool shared_segment(std::size_t bytes) {
    if (segment_bytes_ >= bytes) return true;
    release_segment();
    segment_.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (segment_.shmid < 0) return false;
    segment_.shmaddr = static_cast<char*>(shmat(segment_.shmid, nullptr, 0));
    segment_.readOnly = False;
    const bool attached = segment_.shmaddr != reinterpret_cast<char*>(-1) && XShmAttach(display_.get(), &segment_);
    if (attached) XSync(display_.get(), False);
    shmctl(segment_.shmid, IPC_RMID, nullptr);
    if (!attached) {
      if (segment_.shmaddr != reinterpret_cast<char*>(-1)) shmdt(segment_.shmaddr);
      segment_ = {};
      return false;
    }
    segment_bytes_ = bytes;
    return true;
  }

  void release_segment() {
    if (segment_bytes_ == 0) return;
    XShmDetach(display_.get(), &segment_);
    XSync(display_.get(), False);
    shmdt(segment_.shmaddr);
    segment_ = {};
    segment_bytes_ = 0;
  }

  std::mutex mutex_;
  input::x11::DisplayPtr display_;
  Window root_;
  bool shm_ = false;
  XShmSegmentInfo segment_{};
  std::size_t segment_bytes_ = 0;  // 0: none attached
};

class UnavailableCaptureFacility final : public CaptureFacility {
 public:
  explicit UnavailableCaptureFacility(std::string reason) : reason_(std::move(reason)) {}
  Result<std::vector<MonitorInfo>> monitors() override { return fail(reason_); }
  Result<ScreenPoint> cursor_position() override { return fail(reason_); }
  Result<MonitorInfo> monitor_at(ScreenPoint) override { return fail(reason_); }
  Result<RgbaImage> capture_monitor(const MonitorInfo&) override { return fail(reason_); }
  Result<std::vector<CaptureWindow>> windows() override { return fail(reason_); }
  Result<RgbaImage> capture_window(const CaptureWindow&, bool) override { return fail(reason_); }

 private:
  std::string reason_;
};

}  // namespace
}  // namespace x11_capture_facility

Result<std::unique_ptr<CaptureFacility>> open_x11_capture_facility() {
  auto display = input::x11::open_display();
  if (!display) return fail(display.error());
  return std::unique_ptr<CaptureFacility>(std::make_unique<x11_capture_facility::X11CaptureFacility>(std::move(*display)));
}

std::unique_ptr<CaptureFacility> unavailable_capture_facility(std::string reason) {
  return std::make_unique<x11_capture_facility::UnavailableCaptureFacility>(std::move(reason));
}

}  // namespace orvane::screenshot
