#include "skills/storage/skills_state.h"

#include <chrono>

#include "core/atomic_file.h"
#include "core/system_error.h"
#include "core/text.h"
#include "log/log.h"
#include "memory/storage/file_text.h"
#include "skills/log_target.h"
#include "skills/storage/skill_paths.h"

namespace orvane::skills {

namespace {

constexpr std::string_view kStateFileName = "skills-state.json";

enum class StateFileStatus { read, unreadable };

struct StateFile {
  StateFileStatus status = StateFileStatus::read;
  SkillStateMap states;
  fs::path path;
  std::string root_error;  // set when the skills root could not be resolved
};

StateFile read_file(fs::path path, SkillStateMap states = {}) {
  return {StateFileStatus::read, std::move(states), std::move(path), {}};
}
StateFile unreadable_file(fs::path path) { return {StateFileStatus::unreadable, {}, std::move(path), {}}; }

StateFile load_state_file() {
  auto root = skills_dir();
  if (!root) {
    log::warn(kLogTarget, "Failed to get state path: {}", root.error());
    return {StateFileStatus::unreadable, {}, {}, root.error()};
  }
  const fs::path path = *root / kStateFileName;
  std::error_code error;
  if (!fs::exists(fs::symlink_status(path, error))) return read_file(path);
  auto text = memory::read_text_file(path);
  if (!text) {
    log::warn(kLogTarget, "Failed to read skills-state.json: {}", text.error());
    return unreadable_file(path);
  }
  if (core::trim_white_space(*text).empty()) return read_file(path);
  auto states = json::read_text<SkillStateMap>(*text);
  if (!states) {
    log::warn(kLogTarget, "Failed to parse skills-state.json: {}", states.error());
    return unreadable_file(path);
  }
  return read_file(path, std::move(*states));
}

Result<void> keep_unreadable_file_aside(const fs::path& path) {
  for (int n = 1;; ++n) {
    fs::path aside = path;
    aside += n == 1 ? std::string(".unreadable") : ".unreadable-" + std::to_string(n);
    std::error_code error;
    if (fs::exists(fs::symlink_status(aside, error))) continue;
    if (fs::rename(path, aside, error); error) {
      return fail("Failed to keep unreadable skills-state.json aside: " + core::system_error_text(error));
    }
    log::warn(kLogTarget, "[Skills] Kept unreadable skills-state.json as {}; a new state file is written",
              aside.string());
    return {};
  }
}

}  // namespace

SkillStateMap read_skills_state() { return load_state_file().states; }

std::unique_lock<std::mutex> lock_skills_state() {
  static std::mutex mutex;
  return std::unique_lock(mutex);
}

Result<SkillStateMap> read_skills_state_for_change() {
  StateFile file = load_state_file();
  if (file.status == StateFileStatus::read) return std::move(file.states);
  if (!file.root_error.empty()) return fail(file.root_error);
  if (auto aside = keep_unreadable_file_aside(file.path); !aside) return fail(aside.error());
  return SkillStateMap{};
}

Result<void> write_skills_state(const SkillStateMap& states) {
  auto root = skills_dir();
  if (!root) return fail(root.error());
  const std::string text = json::write_pretty(states);
  if (auto written = core::stage_and_replace(*root / kStateFileName, text); !written) {
    return fail("Failed to write skills-state.json: " + written.error().system_text);
  }
  return {};
}

std::uint64_t skill_order_key(const SkillStateMap& states, const SkillEntry& skill) {
  const auto found = states.find(skill_state_key(skill.name, skill.scope));
  return found == states.end() ? 0 : found->second.created_at;
}

std::uint64_t unix_seconds_now() {
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  return seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds);
}

}  // namespace orvane::skills
