#include "app/startup/desktop_services.h"

#include "app/log_target.h"
#include "audio/host/pulse_audio_host.h"
#include "input/x11/x11_input.h"
#include "log/log.h"
#include "platform_linux/x11_clipboard.h"
#include "screenshot/x11/x11_capture_facility.h"

namespace orvane::app {

namespace {

std::unique_ptr<input::DesktopInput> open_x11_input(std::shared_ptr<input::x11::OwnInjections> own) {
  auto x11 = input::x11::X11Input::open(std::move(own));
  if (x11) return std::move(*x11);
  log::error(kLogTarget, "[Setup] No global hotkeys or mouse triggers on this desktop: {}", x11.error());
  return input::desktop_without_input(x11.error());
}

Result<DictationDesktop> open_x11_dictation_output(std::shared_ptr<input::x11::OwnInjections> own) {
  auto clipboard = platform::linux_desktop::X11Clipboard::open();
  if (!clipboard) return fail(clipboard.error());
  auto typing = platform::linux_desktop::X11UnicodeKeyboard::open();
  if (!typing) return fail(typing.error());
  auto input = input::x11::X11Input::open(std::move(own));
  if (!input) return fail(input.error());
  return DictationDesktop{std::move(*clipboard), std::move(*typing), std::move(*input)};
}

std::shared_ptr<screenshot::CaptureFacility> open_x11_capture() {
  auto x11 = screenshot::open_x11_capture_facility();
  if (x11) return std::move(*x11);
  log::error(kLogTarget, "[Setup] No screenshots on this desktop: {}", x11.error());
  return screenshot::unavailable_capture_facility(x11.error());
}

}  // namespace

DesktopServices system_desktop_services() {
  // The hooks must know the dictation's paste (sent through its own opening)
  // as the app's own keys, or a hotkey in it would start a recording.
  auto own = input::x11::X11Input::new_own_injections();
  return {.open_audio = [] { return audio::make_pulse_audio_host(); },
          .open_input = [own] { return open_x11_input(own); },
          .open_dictation_output = [own] { return open_x11_dictation_output(own); },
          .open_capture = open_x11_capture};
}

}  // namespace orvane::app
