#pragma once
// Where a voice-assistant answer may still go: the comparison of the window
// that had focus when the user spoke with the one in front now, before a
// reply bundle is pasted, and the paste of its files with the paste
// shortcut; plus the settle delay of a delivery by trigger.
#include <optional>
#include <string>
#include <string_view>

#include "input/focus_info.h"
#include "input/synthetic_keys.h"

namespace orvane::agent {

inline constexpr std::string_view kFocusNotVerifiable =
    "ReplyBundle delivery skipped because the original target focus could not be verified";
inline constexpr std::string_view kTargetWindowChanged = "ReplyBundle delivery skipped because the target window changed";

// None when `current` is still the window `saved` names: the same window id,
// or (both without one) the same process with the same title, or the same
// class when a title is missing; the application name always, the
// executable and bundle id where both sides know them.
std::optional<std::string> reply_bundle_focus_mismatch_message(const std::optional<input::FocusInfo>& saved,
                                                               const std::optional<input::FocusInfo>& current);

// After the same comparison, Ctrl+V ("cmd+v") through `keys`; the
// comparison's message, or "Attachment paste shortcut failed: …".
std::optional<std::string> paste_attachment_via_shortcut(const std::optional<input::FocusInfo>& saved,
                                                         const std::optional<input::FocusInfo>& current,
                                                         input::SyntheticKeyboard& keys);

// 0 ms for the mouse triggers and "keyboard_presshold", 150 ms otherwise.
int paste_settle_delay_ms(std::string_view trigger_source);

}  // namespace orvane::agent
