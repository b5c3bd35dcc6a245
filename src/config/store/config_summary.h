#pragma once
// One-line summaries of a configuration and the audit of every write, so that
// lost settings can be traced in the log. Credentials appear only as yes/no
// flags and dotted key paths, never as values. Nothing here fails.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "config/app_config.h"

namespace orvane::config {

struct ConfigSummary {
  std::string asr;
  std::string asr_enabled;  // "enabled", "disabled" or "missing"
  bool asr_credential = false;
  std::string correction;
  std::string correction_model;
  bool correction_credential = false;
  std::string assistant;
  std::string assistant_model;
  bool assistant_model_set = false;
  bool assistant_credential = false;
  std::string audio;        // "none", "system", "follow_system" or "fixed"
  std::string hotkey_mode;  // "None" or "Some(ShortPressRecord)" ...

  bool operator==(const ConfigSummary&) const = default;
};

// Dotted path -> whether the credential at that path has content.
using CredentialPaths = std::map<std::string, bool>;

ConfigSummary build_config_summary(const AppConfig& config);
std::string format_config_summary(const AppConfig& config);
CredentialPaths collect_credential_paths(const AppConfig& config, bool include_endpoints);
bool has_credentials_under(const CredentialPaths& paths, std::string_view prefix);
bool provider_credentials_present(const AppConfig& config, std::string_view provider_id);

// The start-up load record: marks the file loaded and logs its size, age and summary.
void record_config_loaded(std::string_view source, const std::filesystem::path& path, const AppConfig& config);
// Logs what a successful write changed and what looks risky; no previous
// configuration means the file was created.
void audit_config_change(std::string_view source, const AppConfig* previous, const AppConfig& config);

}  // namespace orvane::config
