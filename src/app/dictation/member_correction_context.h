#pragma once
// The correction the account's speech service applies to a dictation it
// recognises, when it also is the correction provider: the organise level,
// the user's dictionary document, style memory and the level's skills.
// Streamed and batch dictations, and the retry, send the same context.
#include <optional>
#include <string_view>
#include <vector>

#include "asr/cloud/member/member_messages.h"
#include "config/app_config.h"
#include "skills/skill_entry.h"

namespace orvane::app {

// None unless correction is on and "orvane_member" does both speech and
// correction for this (non-assistant) trigger. Reads the memory files.
std::optional<asr::cloud::MemberCorrectionSettings> build_correction_context(const config::AppConfig& config,
                                                                             const std::vector<skills::SkillEntry>& skills,
                                                                             std::string_view trigger_source);

}  // namespace orvane::app
