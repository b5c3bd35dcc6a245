#pragma once
// Joining the parts of a service's error report into one failure text.
#include <initializer_list>
#include <optional>
#include <string>

namespace orvane::asr::cloud {

// The present, non-blank parts joined with ": "; "unknown error" when none is left.
std::string join_error_parts(std::initializer_list<const std::optional<std::string>*> parts);

}  // namespace orvane::asr::cloud
