#include "total_recall/learning/learning_agent_prompt.h"

#include <algorithm>

#include "core/text.h"
#include "total_recall/learning/learning_agent_prompt_text.h"

namespace orvane::total_recall::learning {

namespace learning_agent_prompt {

constexpr std::size_t kSummaryRulesIndent = 6;
constexpr std::size_t kTargetsIndent = 2;

std::string framed(std::string_view head, const std::string& inside, std::string_view tail) {
  return std::string(head) + "\n" + inside + "\n" + std::string(tail);
}

}  // namespace learning_agent_prompt

std::string indent_lines(std::string_view text, std::size_t blanks) {
  if (text.ends_with('\n')) text.remove_suffix(1);
  std::string out;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    std::string_view line = text.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!line.empty()) out.append(blanks, ' ').append(line);
    if (end == text.size()) return out;
    out += '\n';
    start = end + 1;
  }
}

std::string learning_agent_system_prompt(std::optional<std::string_view> knowledge_targets) {
  using namespace learning_agent_prompt;
  std::string_view targets = core::trim_white_space(knowledge_targets.value_or(""));
  if (targets.empty()) targets = kPromptDefaultTargets;
  const std::string sections[] = {
      std::string(kPromptIdentity),
      std::string(kPromptPrinciples),
      std::string(kPromptVoiceEvidence),
      framed(kPromptSkillsHead, indent_lines(kPromptSummaryRules, kSummaryRulesIndent), kPromptSkillsTail),
      std::string(kPromptToolContract),
      framed(kPromptTargetsHead, indent_lines(targets, kTargetsIndent), kPromptTargetsTail)};
  std::string prompt;
  for (const std::string& section : sections) {
    if (!prompt.empty()) prompt += "\n\n";
    prompt += section;
  }
  return prompt;
}

}  // namespace orvane::total_recall::learning
