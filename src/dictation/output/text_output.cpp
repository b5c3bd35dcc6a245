#include "dictation/output/text_output.h"

#include <fmt/format.h>

#include <thread>

#include "core/runtime/blocking.h"
#include "core/runtime/time.h"
#include "core/text.h"
#include "history/latency.h"
#include "input/keys.h"
#include "log/log.h"

namespace orvane::dictation {

namespace {

constexpr std::string_view kPasteLog = "orvane_desktop_lib::platform::windows";
constexpr std::uint32_t kVkV = 0x56;

std::u16string utf16_units(std::string_view text) {
  std::u16string units;
  for (char32_t c : core::decode_chars(text)) {
    if (c >= 0x10000) {
      units.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(c));
    }
  }
  return units;
}

}  // namespace

TextOutput::TextOutput(TextOutputServices services) : services_(std::move(services)) {
  if (!services_.sleep) services_.sleep = [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); };
}

Result<PasteTimings> TextOutput::clipboard_paste_text(std::string_view text, bool restore_clipboard) {
  PasteTimings timings;
  if (core::trim_white_space(text).empty()) {
    timings.paste_shortcut_posted = services_.clock.now_monotonic();
    return timings;
  }
  const std::uint64_t generation = paste_session_counter_.fetch_add(1);
  platform::ClipboardSnapshot snapshot;
  if (restore_clipboard) {
    snapshot = take_snapshot(generation, text);
    timings.clipboard_backup_completed = services_.clock.now_monotonic();
  }
  if (auto written = services_.clipboard.set_text(text); !written) {
    // The user's clipboard goes back at once: no paste will restore it later.
    if (restore_clipboard) {
      forget_pending(generation);
      if (auto back = services_.clipboard.write_snapshot(snapshot); !back)
        log::warn(kPasteLog, "Failed to restore clipboard snapshot: {}", back.error());
    }
    return fail(written.error());
  }
  timings.clipboard_write_completed = services_.clock.now_monotonic();
  services_.sleep(kPasteShortcutDelay);

  const std::uint32_t control[] = {input::kVkControl};
  auto shortcut = input::send_key_combo(services_.keys, control, kVkV);
  timings.paste_shortcut_posted = services_.clock.now_monotonic();
  if (!shortcut) log::warn(kPasteLog, "SendInput Ctrl+V failed: {}", shortcut.error());

  if (restore_clipboard) {
    restore_after_paste(snapshot, text, generation);
    timings.clipboard_restore_completed = services_.clock.now_monotonic();
  }
  if (!shortcut) return fail(shortcut.error());
  return timings;
}

platform::ClipboardSnapshot TextOutput::take_snapshot(std::uint64_t generation, std::string_view text) {
  std::lock_guard lock(pending_mutex_);
  std::optional<platform::ClipboardSnapshot> inherited;
  if (pending_) {
    // An earlier paste's text is still on the clipboard and its restore is
    // due: what the user had before that paste is what must come back.
    auto current = services_.clipboard.read_text();
    if (current && *current && **current == pending_->pasted_text) inherited = pending_->snapshot;
  }
  platform::ClipboardSnapshot snapshot = inherited ? std::move(*inherited) : services_.clipboard.snapshot();
  pending_ = PendingRestore{generation, snapshot, std::string(text)};
  return snapshot;
}

void TextOutput::forget_pending(std::uint64_t generation) {
  std::lock_guard lock(pending_mutex_);
  if (pending_ && pending_->generation == generation) pending_.reset();
}

void TextOutput::restore_after_paste(const platform::ClipboardSnapshot& snapshot, std::string_view pasted_text,
                                     std::uint64_t generation) {
  services_.sleep(kClipboardRestoreDelay);
  if (snapshot.empty()) {
    forget_pending(generation);
    return;
  }
  auto current = services_.clipboard.read_text();
  if (!current) {
    log::warn(kPasteLog, "Failed to read clipboard before restore on Windows: {}", current.error());
    current = std::optional<std::string>();
  }
  // Checked and written under the pending lock: a paste that begins now
  // takes its snapshot either before (and inherits ours) or after the
  // user's clipboard is back, never in between.
  std::lock_guard lock(pending_mutex_);
  if (paste_session_counter_.load() != generation + 1) {
    log::debug(kPasteLog, "Skipped clipboard restore on Windows: paste session superseded");
    return;
  }
  if (pending_ && pending_->generation == generation) pending_.reset();
  if (*current && **current == pasted_text) {
    if (auto written = services_.clipboard.write_snapshot(snapshot); !written)
      log::warn(kPasteLog, "Failed to restore clipboard snapshot: {}", written.error());
  } else {
    log::debug(kPasteLog, "Skipped clipboard restore on Windows: clipboard changed");
  }
}

Result<void> TextOutput::type_text_unicode(std::string_view text) {
  const std::u16string units = utf16_units(text);
  if (units.empty()) return {};
  // Each unit is one key-down and one key-up record.
  const std::size_t built = units.size() * 2;
  const std::size_t sent = services_.typing.type_units(units) * 2;
  if (sent == 0) return fail("SendInput failed: input was blocked");
  if (sent < built) return fail(fmt::format("SendInput incomplete: sent {} of {}", sent, built));
  return {};
}

Result<void> TextOutput::insert_text_blocking(std::string_view text, bool use_clipboard, bool restore_clipboard) {
  if (!use_clipboard) return type_text_unicode(text);
  auto pasted = clipboard_paste_text(text, restore_clipboard);
  if (!pasted) return fail(pasted.error());
  return {};
}

Result<void> TextOutput::insert_text_with_phase_marks(std::string_view text, bool use_clipboard,
                                                      bool restore_clipboard,
                                                      history::VoiceInputLatencySink* latency) {
  if (!latency) return insert_text_blocking(text, use_clipboard, restore_clipboard);
  latency->mark("injection_started", services_.clock.now_monotonic());
  if (!use_clipboard) {
    if (auto typed = type_text_unicode(text); !typed) {
      latency->mark("injection_failed", services_.clock.now_monotonic());
      return typed;
    }
    latency->mark("type_text_completed", services_.clock.now_monotonic());
    return {};
  }
  auto pasted = clipboard_paste_text(text, restore_clipboard);
  if (!pasted) {
    latency->mark("injection_failed", services_.clock.now_monotonic());
    return fail(pasted.error());
  }
  if (pasted->clipboard_backup_completed) latency->mark("clipboard_backup_completed", *pasted->clipboard_backup_completed);
  if (pasted->clipboard_write_completed) latency->mark("clipboard_write_completed", *pasted->clipboard_write_completed);
  latency->mark("paste_shortcut_posted", pasted->paste_shortcut_posted);
  if (pasted->clipboard_restore_completed)
    latency->mark("clipboard_restore_completed", *pasted->clipboard_restore_completed);
  return {};
}

boost::asio::awaitable<Result<void>> TextOutput::paste_via_clipboard(std::string text, bool use_clipboard,
                                                                     bool restore_clipboard) {
  auto job = [this, text = std::move(text), use_clipboard, restore_clipboard]() -> Result<bool> {
    if (!use_clipboard) {
      if (auto typed = type_text_unicode(text); !typed) return fail(typed.error());
      return false;
    }
    auto pasted = clipboard_paste_text(text, restore_clipboard);
    if (!pasted) return fail(pasted.error());
    return !restore_clipboard;
  };
  auto outcome = co_await core::runtime::spawn_blocking(std::move(job));
  if (!outcome) co_return fail(outcome.error());
  if (*outcome) co_await core::runtime::sleep(kClipboardRestoreDelay);
  co_return Result<void>{};
}

}  // namespace orvane::dictation
