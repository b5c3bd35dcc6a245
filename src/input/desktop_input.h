#pragma once
// The desktop's global input, as the trigger state machines need it: a
// keyboard and a mouse hook that report every event on their own thread and
// take a swallow decision back, the asynchronous key state, the foreground
// window and one-shot timers. x11/ implements them for the X desktop, fake/
// with scripted events for tests.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "config/mouse_trigger.h"
#include "core/clock.h"
#include "core/result.h"
#include "input/focus_info.h"
#include "input/synthetic_keys.h"

namespace orvane::input {

enum class KeyAction : std::uint8_t { down, up, other };

struct KeyEvent {
  std::uint32_t vk;  // Windows virtual-key code (the backend maps its keys in one table)
  KeyAction action;
  bool extended = false;  // generic Shift/Control/Alt codes: the right-hand key
  bool already_down = false;  // a KeyDown of a key that was held before it (auto-repeat)
  bool injected = false;  // synthetic input from any program
  bool own = false;       // synthetic input this process sent itself
  bool may_wait = false;  // the hook holds the event until the handler answers (see KeyEventHandler)
  // The desktop's own time stamp of the event (milliseconds, wrapping): how
  // long a key was held, whenever our thread got to its events.
  std::optional<std::uint32_t> desktop_time_ms{};
};

enum class MouseAction : std::uint8_t { down, up, wheel, other };

struct MouseEvent {
  MouseAction action;
  std::optional<config::MouseButton> button;  // none for wheel turns and other buttons
  bool may_wait = false;  // as for keys
};

// Called on the hook thread for every event; returns true to swallow it.
// Must decide quickly. A hook with a system time limit (Windows) passes on an
// event whose handler is late, so its handler never waits for a lock; a hook
// that holds the event in a grab until the answer (X11) marks its events
// `may_wait`, and their handler takes the lock even when it is busy, so a
// hotkey is never passed on to the focused window by chance.
using KeyEventHandler = std::function<bool(const KeyEvent&)>;
using MouseEventHandler = std::function<bool(const MouseEvent&)>;

// One global hook. install() and pump() run on the hook thread; remove() and
// wake() may be called from any thread.
template <class Handler>
class GlobalHook {
 public:
  virtual ~GlobalHook() = default;
  // Registers the hook for the calling thread; the handler runs there.
  virtual Result<void> install(Handler handler) = 0;
  // Waits for events and hands them to the handler; false once wake() was
  // called or the connection failed.
  virtual bool pump() = 0;
  // Stops calling the handler; events pass on untouched from now on.
  virtual void remove() = 0;
  // Makes a waiting or the next pump() return false.
  virtual void wake() = 0;
};

class KeyboardHook : public GlobalHook<KeyEventHandler> {
 public:
  // Keys whose events the hook may swallow (virtual-key codes); set before install().
  virtual void set_swallowable_keys(std::span<const std::uint32_t> vks) = 0;
};

class MouseHook : public GlobalHook<MouseEventHandler> {
 public:
  // Buttons whose events the hook may swallow; set before install().
  virtual void set_swallowable_buttons(std::span<const config::MouseButton> buttons) = 0;
};

using KeyboardHookFactory = std::function<std::unique_ptr<KeyboardHook>()>;
using MouseHookFactory = std::function<std::unique_ptr<MouseHook>()>;

// The physical key state, whatever the hooks saw. Any thread.
class KeyStateReader {
 public:
  virtual ~KeyStateReader() = default;
  virtual bool is_down(std::uint32_t vk) = 0;
  // Asked of the desktop itself at this instant, ahead of events a hook has
  // yet to read (a key the hook swallowed reads as held while it is held).
  virtual bool is_down_now(std::uint32_t vk) { return is_down(vk); }
};

// The window with the keyboard focus and its process. Any thread.
class ForegroundWindow {
 public:
  virtual ~ForegroundWindow() = default;
  virtual std::optional<FocusInfo> capture() = 0;
};

// Runs `fire` once after `delay`, on a thread of its own (real time) or when a
// test moves its clock.
class OneShotTimers {
 public:
  virtual ~OneShotTimers() = default;
  virtual void start(std::chrono::milliseconds delay, std::function<void()> fire) = 0;
};

// Timers on detached threads that sleep.
OneShotTimers& thread_timers();

// Everything above for one desktop: what the running application's triggers
// are built on. Each service lives as long as this object.
class DesktopInput {
 public:
  virtual ~DesktopInput() = default;
  virtual KeyboardHookFactory keyboard_hook_factory() = 0;
  virtual MouseHookFactory mouse_hook_factory() = 0;
  virtual KeyStateReader& key_state() = 0;
  virtual SyntheticKeyboard& synthetic_keyboard() = 0;
  virtual ForegroundWindow& foreground_window() = 0;
  virtual OneShotTimers& timers() { return thread_timers(); }
  virtual const core::Clock& clock() { return core::system_clock(); }
};

// A desktop without global input (Wayland without XWayland): hooks fail to
// install with `reason`, no key is ever down, synthetic keys are refused and
// no window has the focus. The monitors then run without hooks, as on a
// failed install, and say so in their warnings.
std::unique_ptr<DesktopInput> desktop_without_input(std::string reason);

}  // namespace orvane::input
