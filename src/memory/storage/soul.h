#pragma once
// The assistant's soul: "memory/.system/SOUL.md", its mission, stance and
// temperament for the chat system prompt. Created from the built-in template
// when missing; never overwritten.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace orvane::memory {

extern const std::string_view kSoulTemplate;

Result<std::filesystem::path> ensure_soul_file(const std::filesystem::path& config_dir);
// The trimmed soul text; nothing when not wanted or when the file is blank.
// Failures fall back to the trimmed template with a warning.
std::optional<std::string> load_soul_prompt(const std::filesystem::path& config_dir, bool wanted);

}  // namespace orvane::memory
