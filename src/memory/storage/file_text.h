#pragma once
// Reading a whole file as UTF-8 text, and its times, for the memory store.
#include <filesystem>
#include <optional>
#include <string>

#include "core/result.h"
#include "memory/storage/memory_document.h"

namespace orvane::memory {

// The text of a regular file; the error is the system's text ("No such file
// or directory (os error 2)"), "not a regular file" (a FIFO, a device, a
// folder: never waited on) or "stream did not contain valid UTF-8".
Result<std::string> read_text_file(const std::filesystem::path& path);

struct FileTimes {
  UtcTime created;
  UtcTime modified;
};
// Creation (kept across rewrites by carry_creation_time, else the birth time
// where the file system keeps one, else the last change) and last-write
// times; nothing when the metadata cannot be read.
std::optional<FileTimes> file_times(const std::filesystem::path& path);

// Gives `to`, the new file about to replace `from`, the creation time of
// `from`; nothing happens when `from` is missing.
void carry_creation_time(const std::filesystem::path& from, const std::filesystem::path& to);

UtcTime utc_now();

// Whether something is at `path`, links followed; an unreadable path counts as absent.
bool path_exists(const std::filesystem::path& path);

}  // namespace orvane::memory
