#pragma once
// Backups that learning takes before it changes memory, one per call. They
// hold the user's own text, not screen data, so they live beside the
// learning history in "memory/.learning/backups", where a clear of the
// Total Recall store does not reach. Blocking file work.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace orvane::total_recall::learning {

// "memory/.learning/backups/<kind>" ("core" or "knowledge").
std::filesystem::path learning_backups_dir(const std::filesystem::path& config_dir, std::string_view kind);
// "memory://.learning/backups/<kind>/<file name>".
std::string learning_backup_uri(std::string_view kind, const std::filesystem::path& backup);

// Milliseconds since the Unix epoch; 0 for a clock before it.
std::uint64_t learning_unix_ms_now();

// Writes `text` to dir / name_for(ms) for the current time; a name already
// taken moves on to the next free millisecond, so no backup replaces another.
// The error is the system's text.
Result<std::filesystem::path> write_learning_backup(const std::filesystem::path& dir, std::string_view text,
                                                    const std::function<std::string(std::uint64_t)>& name_for);

}  // namespace orvane::total_recall::learning
