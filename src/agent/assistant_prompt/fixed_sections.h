#pragma once
// The constant sections of the voice assistant's system prompt, the headers
// of its variable ones and the environment template. Each section is a
// heading, a blank line and its body, without a final line break.
#include <string_view>

namespace orvane::agent {

extern const std::string_view kAssistantIdentitySection;
extern const std::string_view kAssistantDefaultTaskSection;
extern const std::string_view kAssistantOutputSection;
extern const std::string_view kAssistantLookupSection;
extern const std::string_view kAssistantSafetySection;
extern const std::string_view kAssistantToolsSection;

extern const std::string_view kAssistantSkillsHeader;     // ends with "<available_skills>\n"
extern const std::string_view kAssistantStyleHeader;      // ends with "\n"
extern const std::string_view kAssistantDictionaryHeader;
extern const std::string_view kAlwaysLoadedKnowledgeHeader;
extern const std::string_view kKnowledgeIndexHeader;      // ends with "<available_notes>\n"

// "{platform}", "{hotkey}", "{now}", "{foreground}", "{screen}", "{activity}".
extern const std::string_view kAssistantEnvironmentTemplate;

}  // namespace orvane::agent
