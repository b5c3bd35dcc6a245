#pragma once
// Backups that learning takes before it changes memory, under
// "memory/.total-recall/agent/backups". Blocking file work.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace orvane::total_recall::learning {

// Milliseconds since the Unix epoch; 0 for a clock before it.
std::uint64_t learning_unix_ms_now();

// Writes `text` to dir / name_for(ms) for the current time; a name already
// taken moves on to the next free millisecond, so no backup replaces another.
// The error is the system's text.
Result<std::filesystem::path> write_learning_backup(const std::filesystem::path& dir, std::string_view text,
                                                    const std::function<std::string(std::uint64_t)>& name_for);

}  // namespace orvane::total_recall::learning
