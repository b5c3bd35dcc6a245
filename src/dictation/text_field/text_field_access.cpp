/*
 * Reads and edits the focused field by sending shortcuts and moving text through the clipboard. A
 * read takes a clipboard snapshot, puts the marker there, sends Ctrl+C, waits, and treats a
 * clipboard still holding the marker as nothing copied; a write hands the text to the output
 * service's paste. The snapshot has to come before the marker or the paste, because both overwrite
 * what the user had. Operations that need Ctrl+C or Ctrl+A refuse a terminal before sending a key.
 */
#include "dictation/text_field/text_field_access.h"

#include <array>
#include <chrono>
#include <utility>

#include "core/runtime/blocking.h"
#include "core/runtime/time.h"
#include "core/text.h"
#include "input/keys.h"
#include "log/log.h"

namespace orvane::dictation {

namespace text_field_access {

using namespace std::chrono_literals;
using boost::asio::awaitable;

constexpr std::string_view kLog = "orvane_desktop_lib::text_field_access::clipboard_fallback";

constexpr std::uint32_t kVkA = 0x41;
constexpr std::uint32_t kVkC = 0x43;
constexpr std::uint32_t kVkRight = 0x27;

// A sent key does not tell when the focused program has acted on it, so each step waits a fixed
// time. Copying after a select-all gets longer than copying a selection, 300 ms against 200 ms.
constexpr auto kAfterMarker = 30ms;
constexpr auto kAfterCopy = 200ms;
constexpr auto kAfterSelectAll = 100ms;
constexpr auto kAfterSelectAllCopy = 300ms;

// Programs (by WM_CLASS or executable name, lower-cased) whose window is a terminal emulator.
constexpr std::array<std::string_view, 11> kTerminals = {"xterm",  "gnome-terminal-server", "konsole", "xfce4-terminal",
                                                         "alacritty", "kitty", "tilix", "terminator", "urxvt",
                                                         "wezterm", "foot"};

bool names_terminal(std::string_view name) {
  const std::string lower = core::ascii_lower(name);
  // Reverse-domain classes ("org.wezfurlong.wezterm") end with the program's name.
  const std::size_t dot = lower.rfind('.');
  // A view into `lower`, valid only while that string lives. For "org.kde.konsole" it is
  // "konsole"; without a dot it is the whole name.
  const std::string_view last = dot == std::string::npos ? std::string_view(lower) : std::string_view(lower).substr(dot + 1);
  for (std::string_view terminal : kTerminals) {
    if (lower == terminal || last == terminal) return true;
  }
  return false;
}

std::string terminal_refusal(std::string_view key) {
  return "Failed to simulate Ctrl+" + std::string(key) + ": the focused window is a terminal";
}

}  // namespace text_field_access

using text_field_access::kLog;
using boost::asio::awaitable;

std::string_view text_field_access_method_name(TextFieldAccessMethod method) {
  return method == TextFieldAccessMethod::accessibility ? "Accessibility" : "ClipboardFallback";
}

FocusedField focused_field_of(const std::optional<input::FocusInfo>& focus) {
  FocusedField field;
  // Without a captured focus the defaults stand: the name "Unknown" and not a terminal, so the
  // operations still go ahead.
  if (!focus) return field;
  if (!focus->app_name.empty()) field.app_name = focus->app_name;
  // Either name is enough, since a terminal may be recognisable by only one of them.
  field.terminal = text_field_access::names_terminal(focus->app_name) ||
                   (focus->window_class && text_field_access::names_terminal(*focus->window_class));
  return field;
}

TextFieldInfo TextFieldAccess::get_info(const FocusedField& field) const {
  return {field.app_name, true, TextFieldAccessMethod::clipboard_fallback};
}

Result<std::string> TextFieldAccess::read_field_text_passive() const {
  return fail(std::string(kPassiveReadUnavailable));
}

awaitable<std::optional<std::string>> TextFieldAccess::read_copied_text() {
  auto job = [this] { return services_.clipboard.read_text(); };
  auto text = co_await core::runtime::spawn_blocking(std::move(job));
  // The result wraps an optional, so the checks run from outside in: failed read, no text, empty
  // text, then the marker, which means the copy did not replace it.
  if (!text || !*text || (*text)->empty() || **text == kClipboardMarker) co_return std::nullopt;
  co_return std::move(**text);
}

awaitable<Result<void>> TextFieldAccess::send_ctrl(std::uint32_t key, std::string_view name) {
  auto job = [this, key] {
    // Built inside the job so that the array lives on the pool thread for the whole call.
    const std::uint32_t control[] = {input::kVkControl};
    return input::send_key_combo(services_.keys, control, key);
  };
  auto sent = co_await core::runtime::spawn_blocking(std::move(job));
  if (!sent) co_return fail("Failed to simulate Ctrl+" + std::string(name) + ": " + sent.error());
  co_return Result<void>{};
}

awaitable<void> TextFieldAccess::restore(platform::ClipboardSnapshot snapshot) {
  // An empty snapshot has nothing to put back, so whatever the operation left on the clipboard
  // stays there.
  if (snapshot.empty()) co_return;
  auto job = [this, snapshot = std::move(snapshot)] { return services_.clipboard.write_snapshot(snapshot); };
  // A failed restore is only logged; the outcome of the read or paste before it still counts.
  if (auto restored = co_await core::runtime::spawn_blocking(std::move(job)); !restored) {
    log::warn(kLog, "[TextFieldAccess/Fallback] Failed to restore clipboard: {}", restored.error());
  }
}

awaitable<Result<std::optional<std::string>>> TextFieldAccess::copy_selection() {
  using namespace text_field_access;
  // The marker must be in place before Ctrl+C. Otherwise older clipboard text would pass for the
  // selection when the field has none.
  auto mark = [this] { return services_.clipboard.set_text(kClipboardMarker); };
  if (auto marked = co_await core::runtime::spawn_blocking(std::move(mark)); !marked) {
    co_return fail("Failed to set clipboard marker: " + marked.error());
  }
  co_await core::runtime::sleep(kAfterMarker);
  if (auto copied = co_await send_ctrl(kVkC, "C"); !copied) co_return fail(copied.error());
  co_await core::runtime::sleep(kAfterCopy);
  co_return co_await read_copied_text();
}

awaitable<Result<TextFieldSelection>> TextFieldAccess::read_selection(FocusedField field) {
  using namespace text_field_access;
  if (field.terminal) co_return fail(terminal_refusal("C"));
  auto take = [this] { return services_.clipboard.snapshot(); };
  platform::ClipboardSnapshot snapshot = co_await core::runtime::spawn_blocking(std::move(take));
  Result<std::optional<std::string>> copied = co_await copy_selection();
  // Restored before the result is checked, so a failed copy also gives the clipboard back.
  co_await restore(std::move(snapshot));
  if (!copied) co_return fail(copied.error());
  std::optional<std::string> selection = std::move(*copied);
  log::debug(kLog, "[TextFieldAccess/Fallback] read_selection: app={}, selected={} chars", field.app_name,
             selection ? core::count_chars(*selection) : 0);
  co_return TextFieldSelection{field.app_name, std::move(selection), TextFieldAccessMethod::clipboard_fallback};
}

awaitable<Result<TextFieldContent>> TextFieldAccess::read_all(FocusedField field) {
  using namespace text_field_access;
  if (field.terminal) co_return fail(terminal_refusal("C"));
  auto take = [this] { return services_.clipboard.snapshot(); };
  platform::ClipboardSnapshot snapshot = co_await core::runtime::spawn_blocking(std::move(take));
  Result<std::optional<std::string>> copied_selection = co_await copy_selection();
  if (!copied_selection) {
    co_await restore(std::move(snapshot));
    co_return fail(copied_selection.error());
  }
  std::optional<std::string> selection = std::move(*copied_selection);
  std::optional<std::string> full_text;
  // Select-all would destroy an existing selection, so it is sent only when the first copy brought
  // nothing. The marker is not set again: if it is still on the clipboard after this second copy,
  // the field gave no text and `full_text` stays none.
  if (!selection) {
    if (auto selected = co_await send_ctrl(kVkA, "A"); !selected) {
      co_await restore(std::move(snapshot));
      co_return fail(selected.error());
    }
    co_await core::runtime::sleep(kAfterSelectAll);
    if (auto copied = co_await send_ctrl(kVkC, "C"); !copied) {
      co_await restore(std::move(snapshot));
      co_return fail(copied.error());
    }
    co_await core::runtime::sleep(kAfterSelectAllCopy);
    full_text = co_await read_copied_text();
    // Left selected, the whole field would be replaced by the next insertion.
    auto collapse = [this] { return input::send_key_event(services_.keys, static_cast<std::uint16_t>(kVkRight)); };
    // The text has already been read, so a failure here is logged and the read still succeeds.
    if (auto collapsed = co_await core::runtime::spawn_blocking(std::move(collapse)); !collapsed) {
      log::warn(kLog, "[TextFieldAccess/Fallback] Failed to collapse the select-all: {}", collapsed.error());
    }
  }
  co_await restore(std::move(snapshot));
  log::debug(kLog, "[TextFieldAccess/Fallback] read_all: app={}, full={} chars, selected={} chars", field.app_name,
             full_text ? core::count_chars(*full_text) : 0, selection ? core::count_chars(*selection) : 0);
  // Copied, not moved, because the selection is returned as well. With "abc" selected, both
  // members hold "abc".
  if (!full_text && selection) full_text = selection;
  co_return TextFieldContent{field.app_name, std::move(full_text), std::move(selection), true,
                             TextFieldAccessMethod::clipboard_fallback};
}

// `operation` is a view kept across suspensions, so it must refer to storage that outlives the
// coroutine; the callers pass literals.
awaitable<Result<void>> TextFieldAccess::paste(std::string text, std::string_view operation) {
  auto take = [this] { return services_.clipboard.snapshot(); };
  platform::ClipboardSnapshot snapshot = co_await core::runtime::spawn_blocking(std::move(take));
  // Counted now because the text is moved into the paste on the next line.
  const std::size_t chars = core::count_chars(text);
  auto pasted = co_await services_.output.paste_via_clipboard(std::move(text), true, false);
  // Restored once the paste has finished and before its result is checked, so both outcomes put
  // the clipboard back.
  co_await restore(std::move(snapshot));
  if (!pasted) co_return fail("Failed to paste: " + pasted.error());
  log::debug(kLog, "[TextFieldAccess/Fallback] {}: {} chars", operation, chars);
  co_return Result<void>{};
}

awaitable<Result<void>> TextFieldAccess::replace_selection(std::string text) {
  co_return co_await paste(std::move(text), "replace_selection");
}

awaitable<Result<void>> TextFieldAccess::insert_at_cursor(std::string text) {
  co_return co_await paste(std::move(text), "insert_at_cursor");
}

awaitable<Result<void>> TextFieldAccess::replace_all(FocusedField field, std::string text) {
  using namespace text_field_access;
  if (field.terminal) co_return fail(terminal_refusal("A"));
  // Nothing has touched the clipboard yet, so a failure can return without a restore; paste takes
  // its own snapshot afterwards. The wait that follows lets the selection take effect, since the
  // paste would otherwise insert at the caret.
  if (auto selected = co_await send_ctrl(kVkA, "A"); !selected) co_return fail(selected.error());
  co_await core::runtime::sleep(kAfterSelectAll);
  co_return co_await paste(std::move(text), "replace_selection");
}

}  // namespace orvane::dictation
