#pragma once
// The titled sections that extend the system prompt of a voice-input
// correction or of the assistant: the user dictionary with its rules, the
// voice-input skills, and the personal preference or the personal memory.
// Pure text functions; they never fail.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::config {

enum class PromptMode : std::uint8_t { correction = 0, assistant = 1 };

// Appends the voice-input skills section for a mode; the skills subsystem
// supplies it with its list bound in. Unset: no skills section.
using SkillsSection = std::function<std::string(std::string prompt, PromptMode mode)>;

extern const std::string_view kCorrectionDictionaryRules;  // twelve lines, ends with a line break
extern const std::string_view kAssistantDictionaryRule;
extern const std::string_view kPreferenceRule;

// Lines split at "\n" (a "\r" before it dropped, no empty last line), joined by "\n".
std::string normalize_line_breaks(std::string_view text);

// prompt (trailing white space removed), "\n\n", heading, "\n\n", rules and
// "\n\n" when given, then the trimmed body; a blank body returns prompt as is.
std::string append_prompt_section(std::string_view prompt, std::string_view heading,
                                  std::optional<std::string_view> rules, std::string_view body);
std::string append_generation_dictionary_section(std::string_view prompt, std::string_view dictionary_text);
std::string append_personal_memory_section(std::string_view prompt, std::string_view memory_text);

// Correction: dictionary, skills, preference. Assistant: dictionary,
// memory, skills (the preference is not used).
std::string append_dictionary_and_preference_prompt(std::string_view prompt,
                                                    const std::optional<std::string>& preference,
                                                    const SkillsSection& skills, std::string_view dictionary_text,
                                                    std::string_view memory_text, PromptMode mode);

}  // namespace orvane::config
