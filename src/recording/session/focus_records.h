#pragma once
// The focused window in the history's record form.
#include <optional>

#include "config/state/app_state.h"
#include "history/records.h"
#include "input/focus_info.h"

namespace orvane::recording {

history::FocusInfo history_focus(const input::FocusInfo& focus);
std::optional<history::FocusInfo> history_focus(const std::optional<config::FocusInfoHandle>& focus);

}  // namespace orvane::recording
