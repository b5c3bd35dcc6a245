#pragma once
// The desktop the application's subsystems run on: the audio layer, the
// global input and the dictation's text output. The application opens this
// machine's (PulseAudio and the X display); test hosts hand in fakes. Each
// is opened once, during setup, on the main thread.
#include <functional>
#include <memory>

#include "app/dictation/dictation_desktop.h"
#include "core/result.h"
#include "input/desktop_input.h"

namespace orvane::audio {
class AudioHost;
}
namespace orvane::screenshot {
class CaptureFacility;
}

namespace orvane::app {

struct DesktopServices {
  std::function<std::shared_ptr<audio::AudioHost>()> open_audio;
  // A desktop without global input when there is none to open.
  std::function<std::unique_ptr<input::DesktopInput>()> open_input;
  // Fails when the desktop offers no text output (no X display).
  std::function<Result<DictationDesktop>()> open_dictation_output;
  // Monitors, windows and their pixels; a facility whose every call fails
  // when the desktop has none to open.
  std::function<std::shared_ptr<screenshot::CaptureFacility>()> open_capture;
};

// PulseAudio and the X display.
DesktopServices system_desktop_services();

}  // namespace orvane::app
