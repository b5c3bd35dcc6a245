#pragma once
// The four built-in texts of the language-model side (UTF-8, lines joined by a
// single line feed, no final line feed).
#include <string_view>

namespace orvane::config {

// Prompt of function-call mode: asks for exactly one `return_correction` call.
extern const std::string_view BUILTIN_CORRECTION_PROMPT;
// Prompt of text mode, whose answer is pasted unchanged.
extern const std::string_view BUILTIN_ORGANIZE_PROMPT;
// System prompt of the voice assistant (default of `ai_chat_system_prompt`).
extern const std::string_view BUILTIN_ASSISTANT_PROMPT;
// Default text-normalisation rules, one "pattern => replacement" per line.
extern const std::string_view DEFAULT_NORMALIZATION_RULES;

}  // namespace orvane::config
