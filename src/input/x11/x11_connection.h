#pragma once
// Internal pieces shared by the X backends.
#include <X11/Xlib.h>

#include <array>
#include <atomic>
#include <memory>
#include <string>

#include "core/result.h"

namespace orvane::input::x11 {

// Closes a connection made by open_display().
struct DisplayCloser {
  void operator()(Display* display) const;
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

// Opens the default display; the error says why there is none. Protocol
// errors on our connections (a window that closed while we read it) are
// ignored instead of ending the process; other connections keep the
// handler they had.
Result<DisplayPtr> open_display();

// Counts the protocol errors our connections met on the calling thread, so
// that a caller can XSync and see whether its requests (a grab another
// program already holds) were refused.
int our_errors_on_this_thread();

// Key strokes this process inserted and has not yet seen come back through
// its hook, so that the hook can tell them from other programs' XTest input.
class OwnInjections {
 public:
  void expect(KeyCode keycode, bool down) { slot(keycode, down).fetch_add(1); }
  // True (and forgotten) when the stroke was one of ours.
  bool consume(KeyCode keycode, bool down) {
    auto& count = slot(keycode, down);
    int seen = count.load();
    while (seen > 0) {
      if (count.compare_exchange_weak(seen, seen - 1)) return true;
    }
    return false;
  }

 private:
  std::atomic<int>& slot(KeyCode keycode, bool down) { return counts_[keycode * 2u + (down ? 1u : 0u)]; }
  std::array<std::atomic<int>, 512> counts_{};
};

// The keys as the keyboard hook has seen them. While a hook runs, the
// poll thread and the timers read this instead of the server's key map, so
// that (as with a low-level hook that runs before the key state changes)
// the hook always decides a key before anyone else sees it held.
class TrackedKeys {
 public:
  void set(KeyCode keycode, bool down) { down_[keycode].store(down); }
  bool is_down(KeyCode keycode) const { return down_[keycode].load(); }
  bool active() const { return hooks_.load() > 0; }
  void hook_started() { hooks_.fetch_add(1); }
  void hook_ended() {
    if (hooks_.fetch_sub(1) == 1)
      for (auto& key : down_) key.store(false);
  }

 private:
  std::array<std::atomic<bool>, 256> down_{};
  std::atomic<int> hooks_{0};
};

}  // namespace orvane::input::x11
