#pragma once
// The language hint a speech request carries, from a free-text setting.
#include <optional>
#include <string>
#include <string_view>

namespace orvane::asr {

// "zh" or "en" when the trimmed setting begins so (any ASCII case); "auto"
// otherwise, an absent or blank setting included.
std::string_view normalize_asr_language(const std::optional<std::string>& language);

}  // namespace orvane::asr
