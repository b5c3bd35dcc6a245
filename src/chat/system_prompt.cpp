/*
 * Assembles the chat system prompt as two texts. The stable one holds the identity, the optional
 * soul, the fixed sections and the skills block; the dynamic one holds memory, style, dictionary,
 * knowledge targets, date and workspace. What changes with the clock stays in the dynamic text, so
 * a new day leaves the stable one as it was. Optional sections that yield nothing are left out,
 * and the skills block is held to a character budget.
 */
#include "chat/system_prompt.h"

#include <fmt/format.h>

#include <vector>

#include "agent/assistant_prompt/knowledge_sections.h"
#include "agent/assistant_prompt/memory_sections.h"
#include "agent/knowledge_targets/skill_filters.h"
#include "agent/prompt_text.h"
#include "chat/prompt_datetime.h"
#include "chat/system_prompt_sections.h"
#include "core/text.h"
#include "memory/storage/soul.h"
#include "skills/storage/skills_store.h"

namespace orvane::chat {

namespace system_prompt {

constexpr std::size_t kSkillsBlockBudget = 8000;  // characters
constexpr std::string_view kBlockOpen = "<available_skills>\n";
constexpr std::string_view kBlockClose = "</available_skills>";

std::string skill_location(const skills::SkillEntry& skill) {
  if (skill.source == skills::SkillSource::builtin) return "builtin://" + skill.name;
  return "skills/voice_assistant/" + skill.name + "/SKILL.md";
}

// Every field is escaped, so a name or description containing "<" cannot break the surrounding
// tags.
std::string skill_entry(const skills::SkillEntry& skill) {
  return fmt::format(
      "  <skill>\n    <name>{}</name>\n    <description>{}</description>\n    <location>{}</location>\n  </skill>\n",
      agent::escape_xml(skill.name), agent::escape_xml(skill.description), agent::escape_xml(skill_location(skill)));
}

std::string omitted_line(std::size_t omitted) { return fmt::format("  <omitted count=\"{}\" />\n", omitted); }

std::string joined(const std::vector<std::string>& sections) {
  std::string text;
  for (const std::string& section : sections) {
    if (!text.empty()) text += "\n\n";
    text += section;
  }
  return text;
}

// Gives the day without the time, so this section changes at most once a day while the zone stays
// the same.
std::string date_and_zone_section(const PromptDateTime& now) {
  return fmt::format("# 日期与时区\n\n当前日期：{}\n系统时区：{}（UTC{}）", format_tm(now.local, "%Y-%m-%d"),
                     now.zone_text, now.zone_text);
}

// Only names the directories to the model; nothing here creates them.
std::string workspace_section(const std::filesystem::path& config_dir) {
  return fmt::format("# 工作区\n\nOrvane配置目录（默认只读）：{}\n助理专用可写工作区：{}", config_dir.string(),
                     (config_dir / "tmp" / "assistant-shell").string());
}

}  // namespace system_prompt

std::optional<std::string> render_available_skills_block(std::span<const skills::SkillEntry* const> skills) {
  using namespace system_prompt;
  if (skills.empty()) return std::nullopt;
  struct Kept {
    std::string text;
    std::size_t chars;
  };
  std::vector<Kept> kept;
  // The tags count against the budget too: 19 characters each, which leaves 7962 for entries.
  std::size_t total = core::count_chars(kBlockOpen) + core::count_chars(kBlockClose);
  std::size_t omitted = 0;
  for (const skills::SkillEntry* skill : skills) {
    std::string entry = skill_entry(*skill);
    const std::size_t chars = core::count_chars(entry);
    // Skips the entry but goes on, so a shorter skill further down the list can still fit. Counted
    // in characters, not bytes, so Chinese descriptions are not charged threefold.
    if (total + chars > kSkillsBlockBudget) {
      ++omitted;
      continue;
    }
    total += chars;
    kept.push_back({std::move(entry), chars});
  }
  std::string omitted_text;
  if (omitted > 0) {
    omitted_text = omitted_line(omitted);
    // The omitted line must fit too: give up kept entries from the end until it does.
    while (total + core::count_chars(omitted_text) > kSkillsBlockBudget && !kept.empty()) {
      // With 7990 characters used, the 24 of the line for one omitted skill make 8014, so the last
      // kept entry goes and the count becomes 2.
      total -= kept.back().chars;
      kept.pop_back();
      // Rendered again on each turn, since the line itself grows when the count gains a digit, as
      // from 9 to 10. If no entry is left, the block holds just this line.
      omitted_text = omitted_line(++omitted);
    }
  }
  std::string block(kBlockOpen);
  for (const Kept& entry : kept) block += entry.text;
  block += omitted_text;
  block += kBlockClose;
  return block;
}

std::optional<std::string> build_chat_available_skills_block(const std::vector<skills::SkillEntry>& listed) {
  const std::vector<const skills::SkillEntry*> qualifying = agent::filter_prompt_skills(listed);
  return render_available_skills_block(qualifying);
}

ChatSystemPrompt build_chat_system_prompt(const std::filesystem::path& config_dir, bool include_soul,
                                          const ChatPromptSources& sources) {
  using namespace system_prompt;
  std::vector<std::string> stable{std::string(kChatIdentitySection)};
  // The soul comes right after the identity and before the fixed sections; this order is the order
  // in the prompt.
  if (auto soul = memory::load_soul_prompt(config_dir, include_soul)) stable.push_back(std::move(*soul));
  for (std::string_view section : {kChatToolsSection, kChatToolCallStyleSection, kChatExecutionSection,
                                   kChatFinalOutputSection, kChatSafetySection, kChatSkillsSection}) {
    stable.emplace_back(section);
  }
  // A lister given by the caller replaces the skills store entirely; the store is read only when
  // none is set.
  const std::vector<skills::SkillEntry> listed = sources.list_skills ? sources.list_skills() : skills::list_skills();
  if (auto block = build_chat_available_skills_block(listed)) stable.push_back(std::move(*block));

  std::vector<std::string> dynamic{std::string(kChatMemorySection)};
  for (auto section : {agent::load_style_section(config_dir), agent::load_dictionary_section(config_dir),
                       agent::build_knowledge_target_entries(config_dir)}) {
    // Absent sections are not pushed as empty strings, which joined() would surround with extra
    // blank lines.
    if (section) dynamic.push_back(std::move(*section));
  }
  dynamic.push_back(date_and_zone_section(format_prompt_datetime(sources.clock)));
  dynamic.push_back(workspace_section(config_dir));
  return {joined(stable), joined(dynamic)};
}

std::string join_chat_system_prompt(const ChatSystemPrompt& prompt) {
  // Avoids ending the prompt with a stray blank line.
  if (prompt.dynamic_text.empty()) return prompt.stable_text;
  return prompt.stable_text + "\n\n" + prompt.dynamic_text;
}

}  // namespace orvane::chat
