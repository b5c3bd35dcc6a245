/*
 * Stands in for the hardware and session around the application: the services it hands out share
 * their audio host, scripted desktop, keyboard hook and clipboard with the object that made them.
 * The controls act on those shared parts, so what a test presses or plays reaches whatever setup
 * opened. Keys need an installed hook and a polling monitor, and sound reaches the audio host in
 * fixed buffers of one square wave. Time moves only through advance, which plays sound first and
 * then moves the clock.
 */
#include "fake_app/fake_desktop.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "screenshot/x11/x11_capture_facility.h"

namespace orvane::test {

namespace {

constexpr char kMicrophone[] = "mic";
constexpr std::uint32_t kSampleRate = 48000;  // Hz, mono
constexpr auto kBufferLength = std::chrono::milliseconds(10);
// Key-state reads that span a few rounds of the keyboard monitor's poll thread.
constexpr std::size_t kPollReads = 10;

// Desktop input over the shared scripted desktop and keyboard hook.
std::unique_ptr<input::fake::FakeDesktopInput> desktop_input(
    std::shared_ptr<input::fake::ScriptedDesktop> scripted,
    std::shared_ptr<input::fake::FakeHookControl<input::KeyEvent>> keyboard) {
  auto desktop = std::make_unique<input::fake::FakeDesktopInput>();
  desktop->desktop = std::move(scripted);
  desktop->keyboard = std::move(keyboard);
  return desktop;
}

// The dictation owns its clipboard; this one lets the desktop keep watching it.
class SharedClipboard final : public platform::Clipboard {
 public:
  explicit SharedClipboard(std::shared_ptr<platform::Clipboard> clipboard) : clipboard_(std::move(clipboard)) {}
  platform::ClipboardSnapshot snapshot() override { return clipboard_->snapshot(); }
  Result<void> write_snapshot(const platform::ClipboardSnapshot& snapshot) override {
    return clipboard_->write_snapshot(snapshot);
  }
  Result<std::optional<std::string>> read_text() override { return clipboard_->read_text(); }
  Result<void> set_text(std::string_view text) override { return clipboard_->set_text(text); }
  Result<platform::ClipboardImage> read_image() override { return clipboard_->read_image(); }
  Result<void> set_image(const platform::ClipboardImage& image) override { return clipboard_->set_image(image); }
  Result<void> set_files(std::vector<platform::ClipboardFile> files,
                         std::shared_ptr<const std::atomic<bool>> withdrawn) override {
    return clipboard_->set_files(std::move(files), std::move(withdrawn));
  }

 private:
  std::shared_ptr<platform::Clipboard> clipboard_;
};

}  // namespace

// The plugged flag starts false, so this call really registers the microphone instead of returning
// early.
FakeDesktop::FakeDesktop() { set_microphone_plugged(true); }

app::DesktopServices FakeDesktop::services() {
  // The lambdas hold their own shared pointers, taken now: a clipboard set through use_clipboard
  // after this call would not reach the dictation.
  return {.open_audio = [audio = audio_] { return audio; },
          .open_input = [scripted = scripted_, keyboard = keyboard_]() -> std::unique_ptr<input::DesktopInput> {
            return desktop_input(scripted, keyboard);
          },
          // The paste shortcut goes to the same scripted desktop; a hook of its own is never installed.
          .open_dictation_output = [scripted = scripted_, clipboard = desktop_clipboard_]() -> Result<app::DictationDesktop> {
            return app::DictationDesktop{std::make_unique<SharedClipboard>(clipboard),
                                         std::make_unique<platform::fake::FakeUnicodeKeyboard>(),
                                         desktop_input(scripted, std::make_shared<input::fake::FakeHookControl<input::KeyEvent>>())};
          },
          .open_capture = []() -> std::shared_ptr<screenshot::CaptureFacility> {
            return screenshot::unavailable_capture_facility("the test desktop has no screen");
          }};
}

// Lists what reached the in-memory clipboard, even when use_clipboard has put another one in its
// place for the dictation.
std::vector<std::string> FakeDesktop::clipboard_writes() const { return clipboard_->writes(); }

Result<void> FakeDesktop::press(std::span<const input::HotkeyKey> keys) { return this->keys(keys, input::KeyAction::down); }

Result<void> FakeDesktop::release(std::span<const input::HotkeyKey> keys) {
  std::vector<input::HotkeyKey> reversed(keys.rbegin(), keys.rend());
  return this->keys(reversed, input::KeyAction::up);
}

Result<void> FakeDesktop::keys(std::span<const input::HotkeyKey> keys, input::KeyAction action) {
  for (input::HotkeyKey key : keys) {
    const std::uint32_t vk = config::virtual_key_code(key);
    // The key state changes before the hook hears of it, so a handler that looks the key up during
    // the event already finds it down or up.
    scripted_->set_down(vk, action == input::KeyAction::down);
    if (!keyboard_->deliver({vk, action})) return fail("no keyboard hook is installed");
  }
  // Waiting comes after the whole chord, so the counted reads see all the keys in their final
  // state, not one half pressed.
  if (!scripted_->wait_key_state_reads(kPollReads)) return fail("the keyboard monitor does not poll the keys");
  return {};
}

void FakeDesktop::set_microphone_level(double level) {
  level_ = std::clamp(level, 0.0, 1.0);
  // One buffer length makes the loop in play run exactly once, so the new level is heard without
  // moving the clock.
  play(kBufferLength);
}

void FakeDesktop::set_microphone_plugged(bool plugged) {
  std::lock_guard lock(microphone_mutex_);
  // Repeating the current state does nothing; otherwise a second plug-in would add the same input
  // twice.
  if (plugged == plugged_) return;
  plugged_ = plugged;
  if (!plugged) {
    audio_->remove_input(kMicrophone);
    return;
  }
  audio_->add_input(audio::FakeInput{audio::fake_endpoint(kMicrophone, "Desk Mic", audio::InterfaceKind::BuiltIn),
                                     audio::InputConfig{1, kSampleRate, audio::SampleFormat::I16}});
  audio_->set_default_input(kMicrophone);
}

void FakeDesktop::advance(std::chrono::milliseconds by) {
  play(by);
  // The lock covers the sum and the hand-over, so concurrent calls pass on rising times. The
  // desktop takes the total, not the step: two advances of 30 ms pass 30, then 60.
  std::lock_guard lock(clock_mutex_);
  elapsed_ += by;
  scripted_->advance_to(elapsed_);
}

// A square wave: its RMS level is its amplitude, as capture reads 16-bit samples
// (sample / 32768), rounded down so that it never exceeds the level asked for.
void FakeDesktop::play(std::chrono::milliseconds length) {
  // Full scale would be 32768, one more than 16 bits hold, hence the cap at 32767. A level of 0.5
  // gives 16384, and 0.1 gives 3276.8, cut to 3276.
  const auto amplitude = static_cast<std::int16_t>(std::min(32767.0, std::floor(level_.load() * 32768)));
  // 48000 samples a second for 10 ms makes 480 samples.
  std::vector<std::int16_t> buffer(kSampleRate * kBufferLength.count() / 1000);
  // The sign flips after 24 samples, so a period is 48 samples, or 1 kHz. The buffer holds ten
  // whole periods, so repeated buffers join without a break in the wave.
  for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = (i / 24) % 2 == 0 ? amplitude : -amplitude;
  // Lengths round up to whole buffers: 25 ms plays three, at 0, 10 and 20 ms, and zero plays none.
  for (auto played = std::chrono::milliseconds(0); played < length; played += kBufferLength) {
    audio_->feed_samples(kMicrophone, audio::SampleFormat::I16, buffer);
  }
}

}  // namespace orvane::test
