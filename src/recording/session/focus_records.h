#pragma once
// The focused window a state cell points to, copied for a history record.
#include <optional>

#include "config/state/app_state.h"
#include "input/focus_info.h"

namespace orvane::recording {

std::optional<input::FocusInfo> history_focus(const std::optional<config::FocusInfoHandle>& focus);

}  // namespace orvane::recording
