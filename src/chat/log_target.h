#pragma once
#include <string_view>

namespace orvane::chat {
// The log target of the chat subsystem.
inline constexpr std::string_view kLogTarget = "orvane_desktop_lib::chat";
}  // namespace orvane::chat
