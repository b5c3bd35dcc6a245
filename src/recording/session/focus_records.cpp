#include "recording/session/focus_records.h"

namespace orvane::recording {

history::FocusInfo history_focus(const input::FocusInfo& focus) {
  return history::FocusInfo{focus.app_name,  focus.app_bundle_id, focus.app_executable, focus.app_pid,
                            focus.window_id, focus.window_class,  focus.window_title};
}

std::optional<history::FocusInfo> history_focus(const std::optional<config::FocusInfoHandle>& focus) {
  if (!focus || !*focus) return std::nullopt;
  return history_focus(**focus);
}

}  // namespace orvane::recording
