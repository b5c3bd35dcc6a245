/*
 * Copies the focused window out of its handle, treating a missing and a null handle alike as none.
 */
#include "recording/session/focus_records.h"

namespace orvane::recording {

std::optional<input::FocusInfo> history_focus(const std::optional<FocusInfoHandle>& focus) {
  if (!focus || !*focus) return std::nullopt;
  return **focus;
}

}  // namespace orvane::recording
