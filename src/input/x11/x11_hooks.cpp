// Global keyboard and mouse hooks. XInput2 raw events (sent to the root
// window whatever has the focus or a grab) report every key and button and
// the device it came from (XTest's own devices mark synthetic input); a
// synchronous passive grab on each swallowable key or button freezes the
// device at its press until the handler decides: ReplayKeyboard/Pointer
// hands the press to its window as if nothing happened, AsyncKeyboard/
// Pointer keeps it (and its release) from every other client. The Xlib
// connection belongs to the hook thread; remove() and wake() only set flags
// and write an eventfd.
#include "input/x11/x11_hooks.h"

#include <X11/extensions/XInput2.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "input/log_target.h"
#include "input/x11/x11_keys.h"
#include "log/log.h"

namespace orvane::input::x11 {
namespace {

// What both hooks share: the connection, the XInput2 opcode, the XTest
// source devices, the wake-up eventfd and the removal flag.
class HookBase {
 public:
  HookBase() : wake_fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
  ~HookBase() {
    if (wake_fd_ >= 0) close(wake_fd_);
  }

  Result<void> connect(int raw_press, int raw_release) {
    auto display = open_display();
    if (!display) return fail(display.error());
    display_ = std::move(*display);
    owner_ = std::this_thread::get_id();
    int event = 0;
    int error = 0;
    if (!XQueryExtension(display_.get(), "XInputExtension", &xi_opcode_, &event, &error))
      return fail("the X server has no XInput extension");
    int major = 2;
    int minor = 2;
    if (XIQueryVersion(display_.get(), &major, &minor) != Success) return fail("the X server lacks XInput 2.2");
    find_xtest_devices();
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, raw_press);
    XISetMask(bits, raw_release);
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
    XISelectEvents(display_.get(), root(), &mask, 1);
    return {};
  }

  Window root() const { return DefaultRootWindow(display_.get()); }
  Display* display() const { return display_.get(); }
  bool injected(int source) const { return std::ranges::find(xtest_devices_, source) != xtest_devices_.end(); }
  bool removed() const { return removed_.load(); }

  // Runs `on_raw` for each XInput2 raw event and `on_grab_event` for each
  // key or button event of our grabs; false once woken or removed.
  template <class OnRaw, class OnGrabEvent>
  bool pump_events(OnRaw&& on_raw, OnGrabEvent&& on_grab_event) {
    if (!display_) return false;
    while (true) {
      if (wake_requested_.load() || removed_.load()) {
        close_connection();
        return false;
      }
      while (XPending(display_.get()) > 0) {
        XEvent event;
        XNextEvent(display_.get(), &event);
        if (event.type == KeyPress || event.type == KeyRelease || event.type == ButtonPress ||
            event.type == ButtonRelease) {
          on_grab_event(event);
          continue;
        }
        if (event.type != GenericEvent || event.xcookie.extension != xi_opcode_) continue;
        if (!XGetEventData(display_.get(), &event.xcookie)) continue;
        on_raw(event.xcookie.evtype, *static_cast<XIRawEvent*>(event.xcookie.data));
        XFreeEventData(display_.get(), &event.xcookie);
      }
      XFlush(display_.get());
      if (XEventsQueued(display_.get(), QueuedAlready) > 0) continue;
      if (wake_requested_.load() || removed_.load()) continue;
      pollfd fds[2] = {{ConnectionNumber(display_.get()), POLLIN, 0}, {wake_fd_, POLLIN, 0}};
      if (poll(fds, 2, -1) < 0 && errno != EINTR) return false;
      if (fds[0].revents & (POLLERR | POLLHUP)) return false;
      if (fds[1].revents & POLLIN) {
        std::uint64_t count;
        (void)!read(wake_fd_, &count, sizeof count);
      }
      if (fds[0].revents & POLLIN) return true;  // let the caller test its running flag
    }
  }

  void remove() {
    removed_.store(true);
    if (std::this_thread::get_id() == owner_) {
      close_connection();
    } else {
      signal();
    }
  }
  void wake() {
    wake_requested_.store(true);
    signal();
  }

 private:
  void signal() {
    const std::uint64_t one = 1;
    (void)!write(wake_fd_, &one, sizeof one);
  }
  // Closing the connection releases every grab it holds.
  void close_connection() { display_.reset(); }

  void find_xtest_devices() {
    int count = 0;
    XIDeviceInfo* devices = XIQueryDevice(display_.get(), XIAllDevices, &count);
    for (int i = 0; i < count; ++i)
      if (std::strstr(devices[i].name, "XTEST") != nullptr) xtest_devices_.push_back(devices[i].deviceid);
    XIFreeDeviceInfo(devices);
  }

  DisplayPtr display_;
  std::thread::id owner_;
  int xi_opcode_ = 0;
  std::vector<int> xtest_devices_;
  int wake_fd_;
  std::atomic<bool> removed_{false};
  std::atomic<bool> wake_requested_{false};
};

class X11KeyboardHook final : public KeyboardHook {
 public:
  X11KeyboardHook(std::shared_ptr<OwnInjections> own, std::shared_ptr<TrackedKeys> tracked)
      : own_(std::move(own)), tracked_(std::move(tracked)) {}
  ~X11KeyboardHook() override {
    if (tracking_) tracked_->hook_ended();
  }

  void set_swallowable_keys(std::span<const std::uint32_t> vks) override {
    swallowable_.assign(vks.begin(), vks.end());
  }

  Result<void> install(KeyEventHandler handler) override {
    if (auto connected = base_.connect(XI_RawKeyPress, XI_RawKeyRelease); !connected) return connected;
    handler_ = std::move(handler);
    keys_ = load_key_map(base_.display());
    tracked_->hook_started();
    tracking_ = true;
    const int errors_before = our_errors_on_this_thread();
    for (std::uint32_t vk : swallowable_) {
      for (KeyCode keycode : keys_.keycodes_by_vk[vk & 0xFF]) {
        XGrabKey(base_.display(), keycode, AnyModifier, base_.root(), False, GrabModeAsync, GrabModeSync);
        grabbed_[keycode] = true;
      }
    }
    XSync(base_.display(), False);
    // The hotkey still works from the raw events; only swallowing is lost.
    if (our_errors_on_this_thread() != errors_before)
      log::warn(kLogTarget, "[Keyboard-X11] Another program holds part of the hotkey; its keys cannot be swallowed");
    return {};
  }

  bool pump() override {
    return base_.pump_events(
        [this](int type, const XIRawEvent& raw) {
          if (type == XI_RawKeyPress || type == XI_RawKeyRelease)
            decide(static_cast<KeyCode>(raw.detail & 0xFF), type == XI_RawKeyPress, raw.time, raw.sourceid);
        },
        [this](XEvent& event) {
          if (event.type != KeyPress && event.type != KeyRelease) return;
          const auto keycode = static_cast<KeyCode>(event.xkey.keycode & 0xFF);
          const bool swallow = decide(keycode, event.type == KeyPress, event.xkey.time, std::nullopt);
          if (event.type == KeyPress && grabbed_[keycode])
            XAllowEvents(base_.display(), swallow ? AsyncKeyboard : ReplayKeyboard, event.xkey.time);
        });
  }

  void remove() override { base_.remove(); }
  void wake() override { base_.wake(); }

 private:
  // What was last decided for one key.
  struct Seen {
    Time press = CurrentTime;
    Time release = CurrentTime;
    bool down = false;
    bool swallow = false;
  };

  // One key event, reported by the raw stream (with its source device) or by
  // our grab (a grabbed press; every key while we hold the keyboard, when the
  // raw stream stays silent). The second report of one event (same key,
  // direction and server time) gets the first one's decision.
  bool decide(KeyCode keycode, bool down, Time time, std::optional<int> source) {
    Seen& seen = seen_[keycode];
    if (down && seen.down && seen.press == time) return seen.swallow;
    if (!down && seen.release == time && !seen.down) return false;
    KeyEvent event{keys_.vk_by_keycode[keycode], down ? KeyAction::down : KeyAction::up};
    event.injected = source && base_.injected(*source);
    event.own = (event.injected || !source) && own_->consume(keycode, down);
    event.already_down = down && seen.down;
    event.may_wait = true;
    event.desktop_time_ms = static_cast<std::uint32_t>(time);
    const bool swallow = event.vk != 0 && !base_.removed() && handler_(event);
    // The key state is what reached the desktop, as on Windows, where a key
    // the hook swallowed reads as released: our own keys and swallowed
    // presses stay out of it, or the poll thread would take them for a hotkey.
    if (!event.own) tracked_->set(keycode, down && !swallow);
    if (down) {
      seen.press = time;
      seen.swallow = swallow;
    } else {
      seen.release = time;
    }
    seen.down = down;
    return swallow;
  }

  HookBase base_;
  std::shared_ptr<OwnInjections> own_;
  std::shared_ptr<TrackedKeys> tracked_;
  bool tracking_ = false;
  std::vector<std::uint32_t> swallowable_;
  KeyEventHandler handler_;
  KeyMap keys_;
  std::array<bool, 256> grabbed_{};
  std::array<Seen, 256> seen_{};
};

// X buttons: 1 left, 2 middle, 3 right, 4 to 7 the wheels, 8 and 9 the side buttons.
std::optional<config::MouseButton> button_of(int x_button) {
  switch (x_button) {
    case 1: return config::MouseButton::left;
    case 2: return config::MouseButton::middle;
    case 3: return config::MouseButton::right;
    case 8: return config::MouseButton::button4;
    case 9: return config::MouseButton::button5;
    default: return std::nullopt;
  }
}

int x_button_of(config::MouseButton button) {
  switch (button) {
    case config::MouseButton::left: return 1;
    case config::MouseButton::middle: return 2;
    case config::MouseButton::right: return 3;
    case config::MouseButton::button4: return 8;
    case config::MouseButton::button5: return 9;
  }
  return 0;
}

class X11MouseHook final : public MouseHook {
 public:
  void set_swallowable_buttons(std::span<const config::MouseButton> buttons) override {
    swallowable_.assign(buttons.begin(), buttons.end());
  }

  Result<void> install(MouseEventHandler handler) override {
    if (auto connected = base_.connect(XI_RawButtonPress, XI_RawButtonRelease); !connected) return connected;
    handler_ = std::move(handler);
    for (config::MouseButton button : swallowable_) {
      const int x_button = x_button_of(button);
      XGrabButton(base_.display(), static_cast<unsigned>(x_button), AnyModifier, base_.root(), False,
                  ButtonPressMask | ButtonReleaseMask, GrabModeSync, GrabModeAsync, None, None);
    }
    XSync(base_.display(), False);
    return {};
  }

  bool pump() override {
    return base_.pump_events(
        [this](int type, const XIRawEvent& raw) {
          if (type == XI_RawButtonPress || type == XI_RawButtonRelease)
            decide(raw.detail, type == XI_RawButtonPress, raw.time);
        },
        [this](XEvent& event) {
          if (event.type != ButtonPress && event.type != ButtonRelease) return;
          const int button = static_cast<int>(event.xbutton.button);
          const bool swallow = decide(button, event.type == ButtonPress, event.xbutton.time);
          if (event.type == ButtonPress)
            XAllowEvents(base_.display(), swallow ? AsyncPointer : ReplayPointer, event.xbutton.time);
        });
  }

  void remove() override { base_.remove(); }
  void wake() override { base_.wake(); }

 private:
  struct Seen {
    Time press = CurrentTime;
    Time release = CurrentTime;
    bool swallow = false;
  };

  // As for keys: raw events, or our grab's events while we hold the pointer;
  // one event reported twice is decided once.
  bool decide(int x_button, bool down, Time time) {
    if (base_.removed() || x_button < 0 || x_button >= 16) return false;
    if (x_button >= 4 && x_button <= 7) {
      if (down) handler_({MouseAction::wheel, std::nullopt, true});
      return false;
    }
    Seen& seen = seen_[static_cast<std::size_t>(x_button)];
    if (down && seen.press == time) return seen.swallow;
    if (!down && seen.release == time) return false;
    const auto button = button_of(x_button);
    const bool swallow =
        handler_({button ? (down ? MouseAction::down : MouseAction::up) : MouseAction::other, button, true});
    (down ? seen.press : seen.release) = time;
    if (down) seen.swallow = swallow;
    return swallow;
  }

  HookBase base_;
  std::vector<config::MouseButton> swallowable_;
  MouseEventHandler handler_;
  std::array<Seen, 16> seen_{};
};

}  // namespace

std::unique_ptr<KeyboardHook> make_keyboard_hook(std::shared_ptr<OwnInjections> own,
                                                 std::shared_ptr<TrackedKeys> tracked) {
  return std::make_unique<X11KeyboardHook>(std::move(own), std::move(tracked));
}

std::unique_ptr<MouseHook> make_mouse_hook() { return std::make_unique<X11MouseHook>(); }

}  // namespace orvane::input::x11
