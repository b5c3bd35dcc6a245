#pragma once
// The style and dictionary sections of the assistant prompt, which the chat's
// system prompt embeds unchanged. The load forms read under the configuration
// directory (blocking).
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::agent {

// "# 风格" and the trimmed style text; nothing when it is blank.
std::optional<std::string> render_style_section(std::string_view style_text);
std::optional<std::string> load_style_section(const std::filesystem::path& config_dir);

// "# 用户词典" with its terms and replacement rules, a secret's value masked;
// nothing without either.
std::optional<std::string> render_dictionary_section(std::string_view dictionary_text);
std::optional<std::string> load_dictionary_section(const std::filesystem::path& config_dir);

}  // namespace orvane::agent
