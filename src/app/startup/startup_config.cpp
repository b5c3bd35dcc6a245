#include "app/startup/startup_config.h"

#include <filesystem>
#include <system_error>

#include "ai/prompt_migration.h"
#include "app/startup/startup_repairs.h"
#include "config/app_config_reader.h"
#include "config/asr/speech_section_parts.h"
#include "config/migration/migrate_config.h"
#include "config/store/config_backups.h"
#include "config/store/config_file_read.h"
#include "config/store/config_file_state.h"
#include "config/store/config_file_write.h"
#include "config/store/config_guard.h"
#include "config/store/config_summary.h"
#include "core/config_dir.h"
#include "core/text.h"
#include "log/log.h"
#include "memory/storage/note_operations.h"

namespace orvane::app::startup {

namespace {

using config::AppConfig;
using config::kConfigLogTarget;

// The ark_coding slot has a key but no plan: the migration derives the plan.
bool ark_plan_pending(const AppConfig& config) {
  if (!config.ai || !config.ai->providers || !config.ai->providers->ark_coding) return false;
  const auto& slot = *config.ai->providers->ark_coding;
  return !slot.ark_plan && slot.api_key && !core::trim_white_space(*slot.api_key).empty();
}

// Another writer created the file between our check and our creation: load theirs.
std::optional<AppConfig> load_concurrently_created(const std::filesystem::path& path) {
  log::info(kConfigLogTarget, "[Config] Config appeared during creation; loading existing file");
  auto text = config::read_config_text(path);
  if (!text) {
    config::record_config_parse_failure("startup.concurrent_create", "read_failed");
    return std::nullopt;
  }
  auto parsed = config::parse_app_config(*text);
  if (!parsed) {
    config::record_config_parse_failure("startup.concurrent_create", "invalid_json");
    return std::nullopt;
  }
  AppConfig migrated = config::migrate_config(std::move(*parsed));
  config::record_config_loaded("startup.concurrent_create", path, migrated);
  return migrated;
}

std::optional<AppConfig> create_on_first_run(const std::filesystem::path& path) {
  log::info(kConfigLogTarget, "[Config] No config file found, creating default config");
  config::mark_config_missing("startup.load", "create_default");
  AppConfig defaults = config::default_app_config();
  auto created = config::create_default_config_file(defaults);
  if (!created) {
    log::error(kConfigLogTarget, "[Config] Failed to create default config file: {}", created.error());
    return std::nullopt;
  }
  if (*created == config::FirstRunOutcome::already_exists) return load_concurrently_created(path);
  log::info(kConfigLogTarget, "[Config] Successfully created default config file");
  return defaults;
}

std::optional<AppConfig> load_existing(const std::filesystem::path& path) {
  auto text = config::read_config_text(path);
  if (!text) {
    config::record_config_parse_failure("startup.load", "read_failed");
    return std::nullopt;
  }
  auto parsed = config::parse_app_config(*text);
  if (!parsed) {
    config::record_config_parse_failure("startup.load", "invalid_json");
    return std::nullopt;
  }
  const AppConfig before = config::clone_app_config(*parsed);
  const std::uint32_t read_version = before.config_version;
  log::info(kConfigLogTarget, "[Config] Loaded config from disk, version: {}", config_version_label(read_version));
  AppConfig after = config::migrate_config(std::move(*parsed));
  config::record_config_loaded("startup.load", path, after);

  // Each fix runs; any change means the file is written back. Customised
  // correction prompts move into a knowledge note first, so the orphaned
  // function-call fix sees the switches the migration left.
  bool fixes_changed =
      ai::migrate_custom_prompts_to_note(after, [](std::string_view title, std::string_view body) -> Result<std::string> {
        auto note = memory::create_knowledge_note_with_content(title, body);
        if (!note) return fail(note.error());
        return std::move(note->meta.id);
      });
  fixes_changed = fix_orphaned_function_call_flag(after) || fixes_changed;
  fixes_changed = clear_unused_preset_models(after) || fixes_changed;
  if (startup_write_back_needed(before, after, fixes_changed)) {
    const std::uint32_t backup_version = read_version == 0 ? 1 : read_version;
    if (auto backup = config::backup_config(*text, backup_version); !backup) {
      log::warn(kConfigLogTarget, "[Config] Failed to backup config before migration: {}", backup.error());
    }
    log::info(kConfigLogTarget, "[Config] Migrating config from v{} to v{}, persisting changes", backup_version,
              after.config_version);
    if (auto saved = config::guard_config_overwrite("startup.migration", &before, after); saved) {
      log::info(kConfigLogTarget, "[Config] Successfully saved migrated config to disk");
    } else {
      log::error(kConfigLogTarget, "[Config] Failed to save migrated config: {}", saved.error());
    }
  }
  return after;
}

}  // namespace

std::string config_version_label(std::uint32_t version) {
  return version == 0 ? "v1 (no version field)" : "v" + std::to_string(version);
}

bool startup_write_back_needed(const AppConfig& before, const AppConfig& after, bool fixes_changed) {
  const std::uint32_t read_version = before.config_version;
  return read_version < 2 || after.config_version != read_version ||
         before.enable_mouse_trigger != after.enable_mouse_trigger || before.mouse_trigger != after.mouse_trigger ||
         config::soniox_settings(*before.asr).model != config::soniox_settings(*after.asr).model ||
         startup_model_snapshot(before) != startup_model_snapshot(after) || ark_plan_pending(before) ||
         fixes_changed;
}

void load_startup_config(state::AppState& state) {
  auto dir = core::app_config_dir();
  if (!dir) return;  // the state stays NotReady: nothing is read or written
  if (auto hardened = config::harden_config_permissions(*dir); !hardened) {
    log::warn(kConfigLogTarget, "[Config] Failed to harden existing config permissions: {}", hardened.error());
  }
  const std::filesystem::path path = *dir / "config.json";
  std::error_code ec;
  const bool present = std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found && !ec;
  std::optional<AppConfig> loaded = present ? load_existing(path) : create_on_first_run(path);
  if (loaded) state.config->set(std::move(*loaded));
}

}  // namespace orvane::app::startup
