#pragma once
// skills-state.json in the skills root: one JSON object from state key to
// {enabled, created_at}. Every change is a read-modify-write of the whole
// file, serialised by one process-wide lock and written atomically.
#include <mutex>

#include "core/result.h"
#include "skills/skill_entry.h"
#include "skills/skill_entry_json.h"

namespace orvane::skills {

// Missing, blank, unreadable or unparsable: an empty map (the last two logged).
SkillStateMap read_skills_state();

// Held across a change's read of the state, its file work and its write.
[[nodiscard]] std::unique_lock<std::mutex> lock_skills_state();

// The state for a change, with the lock held. A file that exists but cannot be
// read or parsed is moved aside first (skills-state.json.unreadable, numbered
// when taken) so that writing the new map loses nothing; when it cannot be
// moved the change fails.
Result<SkillStateMap> read_skills_state_for_change();

// Pretty-printed, `enabled` before `created_at`, no final line break.
Result<void> write_skills_state(const SkillStateMap& states);

// A found skill's place among the user skills: its `created_at`, 0 without a state.
std::uint64_t skill_order_key(const SkillStateMap& states, const SkillEntry& skill);

// Whole seconds since the Unix epoch; 0 before it.
std::uint64_t unix_seconds_now();

}  // namespace orvane::skills
