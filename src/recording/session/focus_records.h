#pragma once
// The focused window a state cell points to, copied for a history record.
#include <optional>

#include "input/focus_info.h"
#include "recording/recording_state.h"

namespace orvane::recording {

std::optional<input::FocusInfo> history_focus(const std::optional<FocusInfoHandle>& focus);

}  // namespace orvane::recording
