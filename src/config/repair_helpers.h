#pragma once
// Names the configuration store uses when it backs up and repairs config.json.
#include <filesystem>
#include <string>
#include <string_view>

namespace orvane::config {

// True for a migration backup ("config.v<version>.<time>.backup.json"); only
// the entry's file name is looked at.
bool is_config_backup_name(const std::filesystem::path& entry);

// What a successful repair did.
enum class ConfigRepairOutcome { already_valid, restored_backup, reset_default };

std::string_view config_repair_outcome_name(ConfigRepairOutcome outcome);
// The reply of the repair command: the name as a JSON string ("\"already_valid\"").
std::string config_repair_reply(ConfigRepairOutcome outcome);

}  // namespace orvane::config
