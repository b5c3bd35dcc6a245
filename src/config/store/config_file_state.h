#pragma once
// What the process knows about config.json: not yet read, loaded, missing, or
// unreadable and why. Saves may overwrite the file only while it is Loaded;
// a first-run default file may be created only while it is Missing and no
// configuration was ever loaded. One value per process; any thread.
#include <string>
#include <string_view>

namespace orvane::config {

struct ConfigFileState {
  enum class Kind { not_ready, loaded, missing, invalid };
  Kind kind = Kind::not_ready;
  std::string label;  // the sanitised failure label of `invalid` ("read_failed", "invalid_json")

  bool operator==(const ConfigFileState&) const = default;
};

// Trimmed, at most 96 characters, every character other than an ASCII letter,
// digit, "-", ".", ":" or "_" replaced by "_"; "unknown" when nothing is left.
std::string sanitize_log_label(std::string_view text);

// A copy taken under the state's mutex.
ConfigFileState config_file_state();
// Set by the first successful load or creation; never cleared.
bool config_ever_loaded();

void mark_config_loaded();
// Logs "[ConfigFile] source=... file=config.json exists=false action=...".
void mark_config_missing(std::string_view source, std::string_view action);
// Logs "[ConfigFile] source=... file=config.json action=parse_failed error=...".
void record_config_parse_failure(std::string_view source, std::string_view failure);
// A successful read of the configuration commands: marks the file loaded and
// returns the state it replaced.
ConfigFileState mark_config_read_ok();

// Back to the start of a process; for tests of the load and save protocol.
void reset_config_file_state();

inline constexpr std::string_view kConfigLogTarget = "orvane_desktop_lib::config";

}  // namespace orvane::config
