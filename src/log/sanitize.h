#pragma once
// Cleaning of labels that the front end reports for the log.
#include <string>
#include <string_view>

namespace orvane::log {

// Trimmed, cut to 96 characters, every character other than an ASCII letter,
// digit, "-", ".", ":" or "_" replaced by "_"; "unknown" when nothing is left.
std::string sanitize_frontend_log_text(std::string_view text);

}  // namespace orvane::log
