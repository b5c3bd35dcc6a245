#pragma once
// The fixed texts of the learning agent's system prompt, lines joined with
// "\n", none ending in a line feed. The two frames are split where the
// episode summary rules and the knowledge targets go.
#include <string_view>

namespace orvane::total_recall::learning {

extern const std::string_view kPromptIdentity;
extern const std::string_view kPromptPrinciples;
extern const std::string_view kPromptVoiceEvidence;
extern const std::string_view kPromptSkillsHead;
extern const std::string_view kPromptSkillsTail;
extern const std::string_view kPromptSummaryRules;
extern const std::string_view kPromptToolContract;
extern const std::string_view kPromptTargetsHead;
extern const std::string_view kPromptTargetsTail;
extern const std::string_view kPromptDefaultTargets;

}  // namespace orvane::total_recall::learning
