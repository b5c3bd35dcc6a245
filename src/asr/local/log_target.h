#pragma once
#include <string_view>

namespace orvane::asr::local {

inline constexpr std::string_view kLogTarget = "orvane_desktop_lib::asr";

}  // namespace orvane::asr::local
