#pragma once
// Appending one line to a log-like file (a day file, a learning history)
// so that a process stopped mid-write costs at most that line.
#include <filesystem>
#include <string_view>

#include "core/result.h"

namespace orvane::core {

// Appends `line` (ending in "\n") to the owner-only file at `path`, created
// when missing. A last line without its line feed (a process ended
// mid-write) is ended first, so those bytes stay one unreadable line and the
// new one is whole. The line is synced before the append counts: an
// acknowledged line survives a crash of the machine; a failed append is cut
// back off. The error is the system's text.
Result<void> append_whole_line(const std::filesystem::path& path, std::string_view line);

}  // namespace orvane::core
