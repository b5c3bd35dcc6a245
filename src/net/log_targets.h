#pragma once
// The log targets of this module, one per area.
#include <string_view>

namespace orvane::net {

inline constexpr std::string_view kAiLog = "orvane_desktop_lib::ai";
inline constexpr std::string_view kHttpClientLog = "orvane_desktop_lib::ai::http_client";
inline constexpr std::string_view kWsProxyLog = "orvane_desktop_lib::asr::cloud::ws_proxy";

}  // namespace orvane::net
