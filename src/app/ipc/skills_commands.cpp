#include "app/ipc/skills_commands.h"

#include "app/log_target.h"
#include "core/config_dir.h"
#include "core/runtime/blocking.h"
#include "core/system_error.h"
#include "log/log.h"
#include "skills/builtin/builtin_skills.h"
#include "skills/skill_entry_json.h"
#include "skills/skills_cache.h"
#include "skills/storage/skills_store.h"

namespace orvane::app::ipc {

namespace {

// A store change on the blocking pool; after a success the cached list is
// listed afresh, after a failure it stays as it was.
template <class F>
Task<void> skills_change(CommandCall& call, F change) {
  auto cache = call.managed(&ManagedStates::skills, "state");
  if (!cache) co_return fail(cache.error());
  auto job = [cache = *cache, change = std::move(change)]() -> Result<void> {
    if (auto changed = change(); !changed) return fail(changed.error());
    cache->replace(skills::list_skills());
    return {};
  };
  co_return co_await core::runtime::spawn_blocking(std::move(job));
}

}  // namespace

// g++ 12 reports a mismatched delete inside Asio's coroutine frame allocator
// for these coroutines; the frame is allocated and freed by the same class.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

Task<Answer<std::vector<skills::SkillEntry>>> get_skills(CommandCall call) {
  auto cache = call.managed(&ManagedStates::skills, "state");
  if (!cache) co_return fail(cache.error());
  // Written as text, so each entry keeps its keys in the record's order.
  auto job = [cache = *cache]() -> Result<Answer<std::vector<skills::SkillEntry>>> {
    std::vector<skills::SkillEntry> listed = skills::list_skills();
    cache->replace(listed);
    return platform::CommandOutput::json_text(::orvane::json::write_compact(skills::skills_for_front_end(listed)));
  };
  co_return co_await core::runtime::spawn_blocking(std::move(job));
}

Task<void> save_skill(CommandCall call, SaveSkillArgs args) {
  auto change = [skill = std::move(args.skill), original_name = std::move(args.original_name)] {
    return skills::write_skill(skill, original_name);
  };
  co_return co_await skills_change(call, std::move(change));
}

Task<void> delete_skill(CommandCall call, SkillArgs args) {
  auto change = [name = std::move(args.name), scope = args.scope] { return skills::delete_skill_dir(name, scope); };
  co_return co_await skills_change(call, std::move(change));
}

Task<void> toggle_skill(CommandCall call, ToggleSkillArgs args) {
  auto change = [name = std::move(args.name), scope = args.scope, enabled = args.enabled] {
    return skills::set_skill_enabled(name, scope, enabled);
  };
  co_return co_await skills_change(call, std::move(change));
}

Task<void> open_skills_dir(CommandCall call, SkillScopeArgs args) {
  auto job = [&app = call.app(), scope = std::move(args.scope)]() -> Result<void> {
    if (scope != "voice_input" && scope != "voice_assistant") return fail("Invalid skill scope: " + scope);
    auto config_dir = core::app_config_dir();
    if (!config_dir) return fail(config_dir.error());
    const std::filesystem::path folder = *config_dir / "skills" / scope;
    log::info(kLogTarget, "Opening skills directory: {}", folder.string());
    std::error_code error;
    if (!std::filesystem::exists(folder, error)) {
      if (std::filesystem::create_directories(folder, error); error) {
        return fail("Failed to create skills directory: " + core::system_error_text(error));
      }
    }
    if (auto opened = app.opener.open_path(folder); !opened) return fail("Failed to open skills directory: " + opened.error());
    return {};
  };
  co_return co_await core::runtime::spawn_blocking(std::move(job));
}

#pragma GCC diagnostic pop

}  // namespace orvane::app::ipc
