#pragma once
// The chat assistant's system prompt, in Chinese: a stable part (identity,
// soul, tool, behaviour and safety rules, skills) that changes only with the
// soul file and the skills, and a dynamic part (memory, style, dictionary,
// knowledge index, date and zone, workspace). Nothing is cached: each call
// lists the skills and reads the memory files anew. Blocking file reads:
// call it from the blocking pool.
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/clock.h"
#include "skills/skill_entry.h"

namespace orvane::chat {

struct ChatSystemPrompt {
  std::string stable_text;
  std::string dynamic_text;
};

// Where the prompt takes the moment and the skills from; tests pass their own.
struct ChatPromptSources {
  const core::Clock& clock = core::system_clock();
  std::function<std::vector<skills::SkillEntry>()> list_skills;  // empty: the skills store's listing
};

// Never fails: a section whose source is missing or unreadable is left out.
ChatSystemPrompt build_chat_system_prompt(const std::filesystem::path& config_dir, bool include_soul,
                                          const ChatPromptSources& sources = {});

// The system message: both parts, one blank line between them.
std::string join_chat_system_prompt(const ChatSystemPrompt& prompt);

// The enabled assistant skills of `listed` the chat may load, within 8000
// characters; nothing when none qualifies.
std::optional<std::string> build_chat_available_skills_block(const std::vector<skills::SkillEntry>& listed);
// The block of skills already selected.
std::optional<std::string> render_available_skills_block(std::span<const skills::SkillEntry* const> skills);

}  // namespace orvane::chat
