#pragma once
// A desktop for application hosts in tests: a microphone "mic" on the fake
// audio layer, global input whose keyboard hook the test drives, and a
// clipboard and keyboards that keep what the dictation pastes. Hand its
// services to setup; the controls then work on what setup opened, like a
// user at the machine. Controls: any thread except the runtime's.
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "app/startup/desktop_services.h"
#include "audio/host/fake_audio_host.h"
#include "input/fake/fake_desktop_input.h"
#include "input/keys.h"
#include "platform_fake/fake_clipboard.h"

namespace orvane::test {

class FakeDesktop {
 public:
  FakeDesktop();

  // What setup opens; each service once.
  app::DesktopServices services();

  // The keys go down in order (release: up in reverse order), each through
  // the keyboard hook, then the monitor's poll thread sees them held for a
  // few rounds, as it would under a user's fingers. Fails while no keyboard
  // hook is installed.
  Result<void> press(std::span<const input::HotkeyKey> keys);
  Result<void> release(std::span<const input::HotkeyKey> keys);

  // The microphone's level from now on, 0 (silence) to 1 (full scale); a
  // short buffer at that level plays at once.
  void set_microphone_level(double level);
  // Unplugged, the machine has no audio input at all (and no default one).
  void set_microphone_plugged(bool plugged);
  // Time passes at the desk: the microphone plays `by` of sound at its level,
  // then the desktop's clock moves on, firing the triggers' timers.
  void advance(std::chrono::milliseconds by);

  // What the dictation put on the clipboard, in order ("text <...>", "snapshot <n>").
  std::vector<std::string> clipboard_writes() const;
  // The application gets this clipboard instead of the one in memory (the X
  // display's, for a test in the real window). Before setup.
  void use_clipboard(std::shared_ptr<platform::Clipboard> clipboard) { desktop_clipboard_ = std::move(clipboard); }

 private:
  Result<void> keys(std::span<const input::HotkeyKey> keys, input::KeyAction action);
  void play(std::chrono::milliseconds length);

  std::shared_ptr<audio::FakeAudioHost> audio_ = std::make_shared<audio::FakeAudioHost>();
  std::shared_ptr<input::fake::ScriptedDesktop> scripted_ = std::make_shared<input::fake::ScriptedDesktop>();
  std::shared_ptr<input::fake::FakeHookControl<input::KeyEvent>> keyboard_ =
      std::make_shared<input::fake::FakeHookControl<input::KeyEvent>>();
  std::shared_ptr<platform::fake::FakeClipboard> clipboard_ = std::make_shared<platform::fake::FakeClipboard>();
  std::shared_ptr<platform::Clipboard> desktop_clipboard_ = clipboard_;
  std::mutex microphone_mutex_;
  bool plugged_ = false;
  std::atomic<double> level_ = 0;
  std::mutex clock_mutex_;
  std::chrono::milliseconds elapsed_{0};  // the desktop clock, since its start
};

}  // namespace orvane::test
