// Synthetic keys through XTest, the key state through XQueryKeymap and the
// focused window through EWMH, each on a connection of its own behind a mutex.
// Project headers come first: X's macros (None, Status ...) would clash with their names.
#include "input/focus_capture.h"
#include "input/keys.h"
#include "input/x11/x11_connection.h"
#include "input/x11/x11_hooks.h"
#include "input/x11/x11_input.h"
#include "input/x11/x11_keys.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <mutex>

namespace orvane::input::x11 {

namespace {

// Generic modifier codes press the left-hand key.
std::uint32_t sided(std::uint32_t vk) {
  switch (vk) {
    case kVkShift: return 0xA0;
    case kVkControl: return 0xA2;
    case kVkMenu: return 0xA4;
    default: return vk;
  }
}

class X11SyntheticKeyboard final : public SyntheticKeyboard {
 public:
  X11SyntheticKeyboard(DisplayPtr display, std::shared_ptr<OwnInjections> own)
      : display_(std::move(display)), own_(std::move(own)), keys_(load_key_map(display_.get())) {}

  std::size_t send(std::span<const SyntheticKeyStroke> strokes) override {
    std::lock_guard lock(mutex_);
    std::size_t sent = 0;
    for (const SyntheticKeyStroke& stroke : strokes) {
      const auto& keycodes = keys_.keycodes_by_vk[sided(stroke.vk) & 0xFF];
      if (stroke.vk > 0xFF || keycodes.empty()) break;
      own_->expect(keycodes.front(), stroke.down);
      if (!XTestFakeKeyEvent(display_.get(), keycodes.front(), stroke.down ? True : False, CurrentTime)) {
        own_->consume(keycodes.front(), stroke.down);
        break;
      }
      ++sent;
    }
    XFlush(display_.get());
    return sent;
  }

 private:
  std::mutex mutex_;
  DisplayPtr display_;
  std::shared_ptr<OwnInjections> own_;
  KeyMap keys_;
};

// The hook's view while a hook runs, else the server's key map.
class X11KeyState final : public KeyStateReader {
 public:
  X11KeyState(DisplayPtr display, std::shared_ptr<TrackedKeys> tracked)
      : display_(std::move(display)), tracked_(std::move(tracked)), keys_(load_key_map(display_.get())) {}

  bool is_down(std::uint32_t vk) override {
    if (vk > 0xFF) return false;
    if (tracked_->active()) {
      for (KeyCode keycode : keys_.keycodes_by_vk[vk])
        if (tracked_->is_down(keycode)) return true;
      return false;
    }
    return is_down_now(vk);
  }

  bool is_down_now(std::uint32_t vk) override {
    if (vk > 0xFF) return false;
    std::lock_guard lock(mutex_);
    char bits[32];
    XQueryKeymap(display_.get(), bits);
    for (KeyCode keycode : keys_.keycodes_by_vk[vk])
      if (bits[keycode / 8] & (1 << (keycode % 8))) return true;
    return false;
  }

 private:
  std::mutex mutex_;
  DisplayPtr display_;
  std::shared_ptr<TrackedKeys> tracked_;
  KeyMap keys_;
};

class X11ForegroundWindow final : public ForegroundWindow {
 public:
  explicit X11ForegroundWindow(DisplayPtr display) : display_(std::move(display)) {}

  std::optional<FocusInfo> capture() override {
    std::lock_guard lock(mutex_);
    WindowFacts facts;
    const Window window = active_window();
    facts.window_id = window;
    if (window != None) {
      facts.title = text_property(window, "_NET_WM_NAME", "UTF8_STRING");
      if (facts.title.empty()) facts.title = text_property(window, "WM_NAME", nullptr);
      facts.window_class = window_class(window);
      facts.pid = window_pid(window);
    }
    return focus_info_from_window(facts);
  }

 private:
  Atom atom(const char* name) { return XInternAtom(display_.get(), name, False); }

  // The window manager's active window, else the X input focus.
  Window active_window() {
    const Window root = DefaultRootWindow(display_.get());
    if (auto value = property<Window>(root, "_NET_ACTIVE_WINDOW", XA_WINDOW); value && *value != None) return *value;
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display_.get(), &focus, &revert);
    return focus == PointerRoot ? None : focus;
  }

  template <class T>
  std::optional<T> property(Window window, const char* name, Atom type) {
    Atom actual = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::optional<T> value;
    if (XGetWindowProperty(display_.get(), window, atom(name), 0, 1, False, type, &actual, &format, &count, &after,
                           &data) == Success &&
        data != nullptr && count == 1 && format == 32)
      value = static_cast<T>(*reinterpret_cast<unsigned long*>(data));
    if (data != nullptr) XFree(data);
    return value;
  }

  std::uint32_t window_pid(Window window) {
    return property<std::uint32_t>(window, "_NET_WM_PID", XA_CARDINAL).value_or(0);
  }

  std::string text_property(Window window, const char* name, const char* type) {
    Atom actual = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string text;
    const Atom wanted = type != nullptr ? atom(type) : AnyPropertyType;
    if (XGetWindowProperty(display_.get(), window, atom(name), 0, 1024, False, wanted, &actual, &format, &count,
                           &after, &data) == Success &&
        data != nullptr && format == 8)
      text.assign(reinterpret_cast<char*>(data), count);
    if (data != nullptr) XFree(data);
    return text;
  }

  // WM_CLASS holds the instance name and the class name; the class names the window.
  std::optional<std::string> window_class(Window window) {
    XClassHint hint{};
    if (!XGetClassHint(display_.get(), window, &hint)) return std::nullopt;
    std::optional<std::string> name;
    if (hint.res_class != nullptr) name = hint.res_class;
    if (hint.res_name != nullptr) XFree(hint.res_name);
    if (hint.res_class != nullptr) XFree(hint.res_class);
    return name;
  }

  std::mutex mutex_;
  DisplayPtr display_;
};

}  // namespace

struct X11Input::Parts {
  std::shared_ptr<OwnInjections> own;
  std::shared_ptr<TrackedKeys> tracked = std::make_shared<TrackedKeys>();
  std::unique_ptr<X11SyntheticKeyboard> synthetic;
  std::unique_ptr<X11KeyState> key_state;
  std::unique_ptr<X11ForegroundWindow> foreground;
};

std::shared_ptr<OwnInjections> X11Input::new_own_injections() { return std::make_shared<OwnInjections>(); }

Result<std::unique_ptr<X11Input>> X11Input::open() { return open(new_own_injections()); }

Result<std::unique_ptr<X11Input>> X11Input::open(std::shared_ptr<OwnInjections> own) {
  auto parts = std::make_unique<Parts>();
  parts->own = std::move(own);
  auto synthetic_display = open_display();
  auto state_display = open_display();
  auto focus_display = open_display();
  for (auto* display : {&synthetic_display, &state_display, &focus_display})
    if (!*display) return fail(display->error());
  parts->synthetic = std::make_unique<X11SyntheticKeyboard>(std::move(*synthetic_display), parts->own);
  parts->key_state = std::make_unique<X11KeyState>(std::move(*state_display), parts->tracked);
  parts->foreground = std::make_unique<X11ForegroundWindow>(std::move(*focus_display));
  return std::unique_ptr<X11Input>(new X11Input(std::move(parts)));
}

X11Input::X11Input(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}
X11Input::~X11Input() = default;

KeyboardHookFactory X11Input::keyboard_hook_factory() {
  return [own = parts_->own, tracked = parts_->tracked] { return make_keyboard_hook(own, tracked); };
}
MouseHookFactory X11Input::mouse_hook_factory() {
  return [] { return make_mouse_hook(); };
}
KeyStateReader& X11Input::key_state() { return *parts_->key_state; }
SyntheticKeyboard& X11Input::synthetic_keyboard() { return *parts_->synthetic; }
ForegroundWindow& X11Input::foreground_window() { return *parts_->foreground; }

}  // namespace orvane::input::x11
