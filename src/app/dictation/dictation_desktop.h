#pragma once
// The desktop the dictation writes to, opened during setup (the X display's,
// or a test host's fakes).
#include <memory>

#include "input/desktop_input.h"
#include "platform/clipboard.h"

namespace orvane::app {

// Where dictated text goes: the clipboard, Unicode typing and, through the
// desktop input's synthetic keyboard, the paste shortcut.
struct DictationDesktop {
  std::unique_ptr<platform::Clipboard> clipboard;
  std::unique_ptr<platform::UnicodeKeyboard> typing;
  std::unique_ptr<input::DesktopInput> input;
};

}  // namespace orvane::app
