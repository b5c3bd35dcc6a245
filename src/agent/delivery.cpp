/*
 * Compares the saved focus with the current one and sends the paste shortcut only when they match.
 * An empty optional means success, and a string says why nothing was delivered, so callers must
 * not read a value as approval.
 */
#include "agent/delivery.h"

namespace orvane::agent {

namespace delivery {

using input::FocusInfo;

// Equal where both sides know the value.
bool agrees(const std::optional<std::string>& a, const std::optional<std::string>& b) { return !a || !b || *a == *b; }

// Stricter than agrees: a value that is unknown or empty on either side is no match.
bool same_non_empty(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  return a && b && !a->empty() && *a == *b;
}

bool same_window(const FocusInfo& saved, const FocusInfo& current) {
  if (saved.app_name != current.app_name || !agrees(saved.app_bundle_id, current.app_bundle_id) ||
      !agrees(saved.app_executable, current.app_executable)) {
    return false;
  }
  // A saved window id settles the matter alone; a current window without an id is then a mismatch.
  if (saved.window_id) return current.window_id == saved.window_id;
  if (current.window_id || !saved.app_pid || saved.app_pid != current.app_pid) return false;
  // When both titles are present the class is not consulted, so two empty titles are a mismatch
  // even if the classes agree.
  if (saved.window_title && current.window_title) return same_non_empty(saved.window_title, current.window_title);
  return same_non_empty(saved.window_class, current.window_class);
}

}  // namespace delivery

std::optional<std::string> reply_bundle_focus_mismatch_message(const std::optional<input::FocusInfo>& saved,
                                                               const std::optional<input::FocusInfo>& current) {
  if (!saved || !current) return std::string(kFocusNotVerifiable);
  if (delivery::same_window(*saved, *current)) return std::nullopt;
  return std::string(kTargetWindowChanged);
}

std::optional<std::string> paste_attachment_via_shortcut(const std::optional<input::FocusInfo>& saved,
                                                         const std::optional<input::FocusInfo>& current,
                                                         input::SyntheticKeyboard& keys) {
  if (auto mismatch = reply_bundle_focus_mismatch_message(saved, current)) return mismatch;
  if (auto sent = input::send_hotkey_combo(keys, "cmd+v"); !sent) {
    return "Attachment paste shortcut failed: " + sent.error();
  }
  return std::nullopt;
}

int paste_settle_delay_ms(std::string_view trigger_source) {
  // The conditional applies to the whole "or", so either condition gives 0.
  return trigger_source.starts_with("mouse_") || trigger_source == "keyboard_presshold" ? 0 : 150;
}

}  // namespace orvane::agent
