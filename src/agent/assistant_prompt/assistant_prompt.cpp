#include "agent/assistant_prompt/assistant_prompt.h"

#include <fmt/format.h>

#include "agent/assistant_prompt/fixed_sections.h"
#include "agent/assistant_prompt/knowledge_sections.h"
#include "agent/assistant_prompt/memory_sections.h"
#include "agent/knowledge_targets/skill_filters.h"
#include "core/text.h"
#include "core/time_format.h"
#include "memory/storage/listing.h"
#include "skills/storage/skills_store.h"

namespace orvane::agent {

namespace fs = std::filesystem;

namespace assistant_prompt {

std::optional<std::string> skills_section() {
  const std::vector<skills::SkillEntry> listed = skills::list_skills();
  const auto kept = assistant_prompt_skills(listed, {"zov", "orvane-troubleshooting"});
  if (kept.empty()) return std::nullopt;
  std::string section(kAssistantSkillsHeader);
  for (const skills::SkillEntry* skill : kept) {
    if (skill->source == skills::SkillSource::user) {
      section += fmt::format(
          "  <skill>\n    <name>{}</name>\n    <description>{}</description>\n    <location>{}</location>\n  </skill>\n",
          skill->name, skill->description, fmt::format("skills/voice_assistant/{}/SKILL.md", skill->name));
    } else {
      section += fmt::format(
          "  <skill>\n    <name>{}</name>\n    <description>{}</description>\n    <location>{}</location>\n"
          "    <content>\n{}\n    </content>\n  </skill>\n",
          skill->name, skill->description, "builtin://" + skill->name, skill->content);
    }
  }
  section += "</available_skills>";
  return section;
}

void replace_all(std::string& text, std::string_view placeholder, std::string_view value) {
  for (std::size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size())) {
    text.replace(at, placeholder.size(), value);
  }
}

std::string screen_line(AssistantScreenState screen, const std::optional<input::FocusInfo>& focus) {
  switch (screen) {
    case AssistantScreenState::window_captured:
      if (focus) return fmt::format("- 屏幕状态：本轮 user message 已附按键瞬间的【{}】应用窗口截图\n", focus->app_name);
      [[fallthrough]];
    case AssistantScreenState::screen_captured: return "- 屏幕状态：本轮 user message 已附按键瞬间的屏幕截图\n";
    case AssistantScreenState::capture_failed: return "- 屏幕状态：本轮未能获取截图，user message 未附图片\n";
    case AssistantScreenState::capture_disabled: break;
  }
  return "- 屏幕状态：屏幕功能已被用户在权限页关闭（设置→权限→「用于zov」）。本轮无视觉上下文，请勿调用 "
         "read_file({\"path\":\"screenshot\"})——调用会被运行时拒绝。请仅基于文本输入完成任务。\n";
}

std::string environment_section(const std::optional<input::FocusInfo>& focus, AssistantScreenState screen,
                                const std::optional<RecallSegmentHint>& recall_hint, const core::Clock& clock) {
  std::string foreground;
  if (focus) {
    foreground = "- 前台应用：" + focus->app_name;
    // The view must not outlive the title it trims.
    const std::string window_title = focus->window_title.value_or("");
    const std::string_view title = core::trim_white_space(window_title);
    if (!title.empty() && title != focus->app_name) foreground += " — " + std::string(title);
    foreground += "\n";
  }
  std::string activity;
  if (recall_hint) {
    activity = fmt::format(
        "- 全面回忆短期上下文：本轮有最近相关 segment 可按需加载（segment_id=`{}`，可用图片 {} 张）。"
        "仅当当前截图不足以理解“刚才 / 上面 / 之前看过”的视觉内容时调用对应工具。\n",
        recall_hint->segment_id, recall_hint->image_count);
  }
  // The paste the delivery sends is Ctrl+V on this desktop.
  std::string section(kAssistantEnvironmentTemplate);
  replace_all(section, "{platform}", "linux");
  replace_all(section, "{hotkey}", "ctrl");
  replace_all(section, "{now}", core::format_local_hour(clock.now_utc()));
  replace_all(section, "{foreground}", foreground);
  replace_all(section, "{screen}", screen_line(screen, focus));
  replace_all(section, "{activity}", activity);
  return section;
}

}  // namespace assistant_prompt

AssistantPromptContext build_assistant_prompt_context(const fs::path& config_dir,
                                                      const std::optional<input::FocusInfo>& focus,
                                                      AssistantScreenState screen,
                                                      const std::optional<RecallSegmentHint>& recall_hint,
                                                      const core::Clock& clock) {
  AssistantPromptContext context;
  std::vector<std::string> sections = {std::string(kAssistantIdentitySection), std::string(kAssistantDefaultTaskSection),
                                       std::string(kAssistantOutputSection),   std::string(kAssistantLookupSection),
                                       std::string(kAssistantSafetySection),   std::string(kAssistantToolsSection)};
  const auto add = [&](std::optional<std::string> section) {
    if (section) sections.push_back(std::move(*section));
  };
  add(assistant_prompt::skills_section());

  // One read of each memory file serves its section and its snapshot.
  const memory::TextFileDigest style = memory::read_text_file_digest(config_dir / "memory" / "style.md");
  const memory::TextFileDigest dictionary = memory::read_text_file_digest(config_dir / "memory" / "dictionary.md");
  for (const memory::TextFileDigest* file : {&style, &dictionary}) {
    if (file->state == memory::TextFileDigest::State::unreadable) continue;
    context.memory_snapshots.push_back(
        {file->path, file->state == memory::TextFileDigest::State::loaded ? std::optional(file->digest) : std::nullopt});
  }
  if (style.text) add(render_style_section(*style.text));
  if (dictionary.text) add(render_dictionary_section(*dictionary.text));

  AlwaysLoadedKnowledge always_loaded = load_always_loaded_knowledge(config_dir);
  add(std::move(always_loaded.section));
  context.prepared_attachments = std::move(always_loaded.attachments);
  add(build_knowledge_target_entries(config_dir));
  sections.push_back(assistant_prompt::environment_section(focus, screen, recall_hint, clock));

  for (std::size_t i = 0; i < sections.size(); ++i) context.prompt += (i == 0 ? "" : "\n\n") + sections[i];
  return context;
}

}  // namespace orvane::agent
