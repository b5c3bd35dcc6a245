#include "config/repair_helpers.h"

#include "core/text.h"

namespace orvane::config {

bool is_config_backup_name(const std::filesystem::path& entry) {
  // Lossy: an ill-formed byte sequence becomes U+FFFD, as for any display of the name.
  std::string name;
  for (char32_t c : core::decode_chars(entry.filename().native())) core::append_utf8(name, c);
  return name.starts_with("config.v") && name.ends_with(".backup.json");
}

std::string_view config_repair_outcome_name(ConfigRepairOutcome outcome) {
  switch (outcome) {
    case ConfigRepairOutcome::already_valid: return "already_valid";
    case ConfigRepairOutcome::restored_backup: return "restored_backup";
    case ConfigRepairOutcome::reset_default: return "reset_default";
  }
  return "already_valid";  // unreachable: every outcome is named above
}

std::string config_repair_reply(ConfigRepairOutcome outcome) {
  // The names need no escaping, so the JSON string is the name in quotes.
  return "\"" + std::string(config_repair_outcome_name(outcome)) + "\"";
}

}  // namespace orvane::config
