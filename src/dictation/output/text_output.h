#pragma once
// Text output into the application that has the keyboard focus: a paste
// through the clipboard (the user's clipboard saved before and put back
// afterwards) or typing as key strokes. Every feature that inserts text goes
// through one TextOutput, built once with the desktop's services.
//
// The clipboard operations block the calling thread: about 50 ms for a
// paste, about 1.25 s when the clipboard is restored. Call them from the
// blocking pool (paste_via_clipboard does) or a thread of your own.
#include <boost/asio/awaitable.hpp>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/clock.h"
#include "core/result.h"
#include "input/synthetic_keys.h"
#include "platform/clipboard.h"

namespace orvane::history {
class VoiceInputLatencySink;
}

namespace orvane::dictation {

using Instant = std::chrono::steady_clock::time_point;

// When the steps of one clipboard paste ended.
struct PasteTimings {
  std::optional<Instant> clipboard_backup_completed;   // the user's clipboard was saved
  std::optional<Instant> clipboard_write_completed;    // the text is on the clipboard
  Instant paste_shortcut_posted{};                     // Ctrl+V sent, or the call when nothing was pasted
  std::optional<Instant> clipboard_restore_completed;  // the restore step ended
};

// The pause between a paste and its restore, during which the clipboard is
// left to the target application.
inline constexpr std::chrono::milliseconds kClipboardRestoreDelay{1200};
// The pause between writing the clipboard and sending Ctrl+V.
inline constexpr std::chrono::milliseconds kPasteShortcutDelay{50};

struct TextOutputServices {
  platform::Clipboard& clipboard;
  input::SyntheticKeyboard& keys;
  platform::UnicodeKeyboard& typing;
  const core::Clock& clock = core::system_clock();
  // Blocks the calling thread; tests move a manual clock instead.
  std::function<void(std::chrono::milliseconds)> sleep;
};

class TextOutput {
 public:
  explicit TextOutput(TextOutputServices services);

  // Puts the text on the clipboard and sends Ctrl+V. A text of only white
  // space does nothing. With `restore_clipboard` the user's clipboard is
  // saved first and put back 1.2 s after the shortcut, unless the clipboard
  // changed meanwhile or a newer paste began; a newer paste within that time
  // inherits the saved clipboard, so the oldest one is what comes back.
  Result<PasteTimings> clipboard_paste_text(std::string_view text, bool restore_clipboard);

  // Sends the text as Unicode key strokes; the clipboard is not touched.
  Result<void> type_text_unicode(std::string_view text);

  // Blocking insertion: a clipboard paste, or typing without `use_clipboard`.
  Result<void> insert_text_blocking(std::string_view text, bool use_clipboard, bool restore_clipboard);

  // insert_text_blocking that stages the insertion's latency marks.
  Result<void> insert_text_with_phase_marks(std::string_view text, bool use_clipboard, bool restore_clipboard,
                                            history::VoiceInputLatencySink* latency);

  // From a task: the insertion on the blocking pool; after a paste without
  // restore it completes 1.2 s later, when the target has read the clipboard.
  boost::asio::awaitable<Result<void>> paste_via_clipboard(std::string text, bool use_clipboard,
                                                           bool restore_clipboard);

  // Clipboard pastes of a non-empty text so far.
  std::uint64_t paste_session_counter() const { return paste_session_counter_.load(); }

  // The clipboard services themselves, for callers that save and restore around their own work.
  platform::Clipboard& clipboard() { return services_.clipboard; }

 private:
  // The user's clipboard while a paste's restore is due.
  struct PendingRestore {
    std::uint64_t generation;
    platform::ClipboardSnapshot snapshot;
    std::string pasted_text;
  };

  platform::ClipboardSnapshot take_snapshot(std::uint64_t generation, std::string_view text);
  void forget_pending(std::uint64_t generation);
  void restore_after_paste(const platform::ClipboardSnapshot& snapshot, std::string_view pasted_text,
                           std::uint64_t generation);

  TextOutputServices services_;
  std::atomic<std::uint64_t> paste_session_counter_{0};
  std::mutex pending_mutex_;
  std::optional<PendingRestore> pending_;
};

}  // namespace orvane::dictation
