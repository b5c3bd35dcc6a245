#pragma once
// Reading and changing the text field that has the keyboard focus in the
// application in front, without looking inside it: the standard editing
// shortcuts (Ctrl+A, Ctrl+C, Ctrl+V) as synthetic keys, and the text moved
// through the clipboard. The user's clipboard is saved before it is touched
// and put back on every path once saved. A copy that produced nothing is told
// from older text by an invisible marker put on the clipboard first.
//
// The operations run on the calling task; their waits are the runtime's
// timers and their clipboard and key calls run on the blocking pool. They
// hold no lock: the keys go to whatever window has the focus meanwhile.
#include <boost/asio/awaitable.hpp>

#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "dictation/output/text_output.h"
#include "input/focus_info.h"
#include "input/synthetic_keys.h"
#include "platform/clipboard.h"

namespace orvane::dictation {

enum class TextFieldAccessMethod { accessibility, clipboard_fallback };
// "Accessibility" or "ClipboardFallback".
std::string_view text_field_access_method_name(TextFieldAccessMethod method);

// U+200B U+200C U+200D U+2060 U+200B: a clipboard text equal to it was not copied.
inline constexpr std::string_view kClipboardMarker = "\u200B\u200C\u200D\u2060\u200B";
inline constexpr std::string_view kPassiveReadUnavailable = "Passive text field read is only supported on macOS";

struct TextFieldInfo {
  std::string app_name;
  bool editable = true;
  TextFieldAccessMethod method = TextFieldAccessMethod::clipboard_fallback;
};

struct TextFieldSelection {
  std::string app_name;
  std::optional<std::string> text;  // none: nothing was copied
  TextFieldAccessMethod method = TextFieldAccessMethod::clipboard_fallback;
};

struct TextFieldContent {
  std::string app_name;
  std::optional<std::string> full_text;
  std::optional<std::string> selection;
  bool editable = true;
  TextFieldAccessMethod method = TextFieldAccessMethod::clipboard_fallback;
};

// What is known of the focused window from the focus capture.
struct FocusedField {
  std::string app_name = "Unknown";
  // A terminal emulator: Ctrl+C would interrupt its program, Ctrl+A move its cursor.
  bool terminal = false;
};
FocusedField focused_field_of(const std::optional<input::FocusInfo>& focus);

struct TextFieldServices {
  platform::Clipboard& clipboard;
  input::SyntheticKeyboard& keys;
  TextOutput& output;  // the paste of a write
};

// Any thread may start its operations; the services must outlive them.
class TextFieldAccess {
 public:
  explicit TextFieldAccess(TextFieldServices services) : services_(services) {}

  TextFieldInfo get_info(const FocusedField& field) const;
  boost::asio::awaitable<Result<TextFieldSelection>> read_selection(FocusedField field);
  // A selection is left alone (its text stands in for the whole); otherwise
  // the field is selected, copied and the selection collapsed at its end.
  boost::asio::awaitable<Result<TextFieldContent>> read_all(FocusedField field);
  // The paste replaces the selection, or inserts at the caret without one.
  boost::asio::awaitable<Result<void>> replace_selection(std::string text);
  boost::asio::awaitable<Result<void>> replace_all(FocusedField field, std::string text);
  boost::asio::awaitable<Result<void>> insert_at_cursor(std::string text);
  // The field's text without keys or clipboard: not available on this desktop.
  Result<std::string> read_field_text_passive() const;

 private:
  // The clipboard's text unless empty, the marker, or unreadable.
  boost::asio::awaitable<std::optional<std::string>> read_copied_text();
  // Puts the marker on the clipboard, copies the field's selection and reads
  // it back (none when nothing was selected); the caller restores the clipboard.
  boost::asio::awaitable<Result<std::optional<std::string>>> copy_selection();
  boost::asio::awaitable<Result<void>> send_ctrl(std::uint32_t key, std::string_view name);
  boost::asio::awaitable<void> restore(platform::ClipboardSnapshot snapshot);
  boost::asio::awaitable<Result<void>> paste(std::string text, std::string_view operation);

  TextFieldServices services_;
};

}  // namespace orvane::dictation
