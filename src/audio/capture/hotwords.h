#pragma once
// The user's vocabulary as the hotword context of a speech session.
#include <optional>
#include <span>
#include <string>

namespace orvane::audio {

inline constexpr std::size_t kMaxHotwords = 5000;

// Trimmed, unique (case-sensitive), in the given order, at most 5000, as
// {"hotwords":[{"word":"..."},...]}; nothing when no term is left.
std::optional<std::string> build_hotword_list(std::span<const std::string> terms);

}  // namespace orvane::audio
