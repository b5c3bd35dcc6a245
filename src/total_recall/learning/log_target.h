/*
 * Holds the target string that learning code passes to the logger.
 */
#pragma once
#include <string_view>

namespace orvane::total_recall::learning {

inline constexpr std::string_view kLogTarget = "orvane_desktop_lib::total_recall::learning_detail";

}  // namespace orvane::total_recall::learning
