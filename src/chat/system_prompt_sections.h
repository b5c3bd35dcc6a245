#pragma once
// The fixed sections of the chat's system prompt, each a level-one heading,
// a blank line and its paragraphs.
#include <string_view>

namespace orvane::chat {

extern const std::string_view kChatIdentitySection;
extern const std::string_view kChatToolsSection;
extern const std::string_view kChatToolCallStyleSection;
extern const std::string_view kChatExecutionSection;
extern const std::string_view kChatFinalOutputSection;
extern const std::string_view kChatSafetySection;
extern const std::string_view kChatSkillsSection;
extern const std::string_view kChatMemorySection;

}  // namespace orvane::chat
