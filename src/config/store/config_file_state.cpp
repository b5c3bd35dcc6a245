/*
 * Keeps one process-wide record of the last reported outcome for config.json and writes the
 * matching log lines. The mark and record functions replace the state under one mutex, and readers
 * get copies. A separate flag remembers that some load once succeeded, even after the state turns
 * missing or invalid.
 */
#include "config/store/config_file_state.h"

#include <atomic>
#include <mutex>
#include <utility>

#include "core/text.h"
#include "log/log.h"

namespace orvane::config {

namespace {

std::mutex state_mutex;
ConfigFileState state;  // guarded by state_mutex
std::atomic<bool> ever_loaded{false};

bool is_label_char(char32_t c) {
  return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') || c == U'-' ||
         c == U'.' || c == U':' || c == U'_';
}

}  // namespace

// Decoding first makes the limit and the replacement count characters, not bytes, so one Chinese
// character becomes one underscore: " 麦 1 " gives "__1".
std::string sanitize_log_label(std::string_view text) {
  const std::u32string chars = core::decode_chars(core::trim_white_space(text));
  std::string label;
  for (std::size_t i = 0; i < chars.size() && i < 96; ++i)
    label += is_label_char(chars[i]) ? static_cast<char>(chars[i]) : '_';
  return label.empty() ? "unknown" : label;
}

ConfigFileState config_file_state() {
  std::lock_guard lock(state_mutex);
  return state;
}

bool config_ever_loaded() { return ever_loaded.load(); }

void mark_config_loaded() {
  ever_loaded.store(true);
  std::lock_guard lock(state_mutex);
  state = {ConfigFileState::Kind::loaded, {}};
}

// Swapping under one lock hands the caller exactly the state that this read replaced.
ConfigFileState mark_config_read_ok() {
  ever_loaded.store(true);
  std::lock_guard lock(state_mutex);
  return std::exchange(state, ConfigFileState{ConfigFileState::Kind::loaded, {}});
}

void mark_config_missing(std::string_view source, std::string_view action) {
  {
    // The inner scope frees the mutex before the log call below.
    std::lock_guard lock(state_mutex);
    state = {ConfigFileState::Kind::missing, {}};
  }
  log::info(kConfigLogTarget, "[ConfigFile] source={} file=config.json exists=false action={}",
            sanitize_log_label(source), sanitize_log_label(action));
}

void record_config_parse_failure(std::string_view source, std::string_view failure) {
  const std::string label = sanitize_log_label(failure);
  {
    std::lock_guard lock(state_mutex);
    state = {ConfigFileState::Kind::invalid, label};
  }
  log::warn(kConfigLogTarget, "[ConfigFile] source={} file=config.json action=parse_failed error={}",
            sanitize_log_label(source), label);
}

void reset_config_file_state() {
  std::lock_guard lock(state_mutex);
  state = {};
  ever_loaded.store(false);
}

}  // namespace orvane::config
