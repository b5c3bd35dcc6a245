#pragma once
// The X desktop's global input: XInput2 raw events observe every key and
// button, synchronous passive grabs let the triggers swallow the configured
// ones (each grabbed press waits for the decision, then is replayed to its
// window or kept), XTest inserts synthetic keys, and EWMH with /proc names
// the focused window. X types stay in the .cpp files.
#include <memory>

#include "core/result.h"
#include "input/desktop_input.h"
#include "input/synthetic_keys.h"

namespace orvane::input::x11 {

// The synthetic keys this process sent and its hook has not yet seen come back.
class OwnInjections;

class X11Input final : public DesktopInput {
 public:
  // Fails when there is no X display (for example Wayland without XWayland):
  // then there are no global hooks at all.
  static Result<std::unique_ptr<X11Input>> open();
  // Openings that share `own` know each other's synthetic keys as the
  // process's own: the hooks of one let the other's paste pass untouched.
  static Result<std::unique_ptr<X11Input>> open(std::shared_ptr<OwnInjections> own);
  static std::shared_ptr<OwnInjections> new_own_injections();
  ~X11Input() override;

  // Each hook opens its own display connection on its hook thread.
  KeyboardHookFactory keyboard_hook_factory() override;
  MouseHookFactory mouse_hook_factory() override;
  KeyStateReader& key_state() override;
  SyntheticKeyboard& synthetic_keyboard() override;
  ForegroundWindow& foreground_window() override;

  struct Parts;

 private:
  explicit X11Input(std::unique_ptr<Parts> parts);
  std::unique_ptr<Parts> parts_;
};

}  // namespace orvane::input::x11
