#include "app/startup/desktop_services.h"

#include "app/log_target.h"
#include "audio/host/pulse_audio_host.h"
#include "input/x11/x11_input.h"
#include "log/log.h"
#include "platform/linux/x11_clipboard.h"

namespace orvane::app {

namespace {

std::unique_ptr<input::DesktopInput> open_x11_input() {
  auto x11 = input::x11::X11Input::open();
  if (x11) return std::move(*x11);
  log::error(kLogTarget, "[Setup] No global hotkeys or mouse triggers on this desktop: {}", x11.error());
  return input::desktop_without_input(x11.error());
}

Result<DictationDesktop> open_x11_dictation_output() {
  auto clipboard = platform::linux_desktop::X11Clipboard::open();
  if (!clipboard) return fail(clipboard.error());
  auto typing = platform::linux_desktop::X11UnicodeKeyboard::open();
  if (!typing) return fail(typing.error());
  auto input = input::x11::X11Input::open();
  if (!input) return fail(input.error());
  return DictationDesktop{std::move(*clipboard), std::move(*typing), std::move(*input)};
}

}  // namespace

DesktopServices system_desktop_services() {
  return {.open_audio = [] { return audio::make_pulse_audio_host(); },
          .open_input = open_x11_input,
          .open_dictation_output = open_x11_dictation_output};
}

}  // namespace orvane::app
