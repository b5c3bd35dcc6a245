#pragma once
// Small file helpers of the history: whole-file reads, atomic replacement with
// the history's own message wording, and link-aware inspection.
#include <filesystem>
#include <string>
#include <string_view>

#include "core/atomic_file.h"
#include "core/result.h"

namespace orvane::history {

namespace fs = std::filesystem;

// The whole file; the error is the system's text.
Result<std::string> read_file_bytes(const fs::path& path);

// The message prefix of each failing step of an atomic write; the system's
// error text follows the prefix.
struct AtomicWriteWording {
  std::string_view no_parent;
  std::string_view create;
  std::string_view write;
  std::string_view sync;
  std::string_view replace;
};

std::string describe_write_failure(const core::AtomicWriteError& error, const AtomicWriteWording& wording);

// Writes `bytes` to a temporary sibling ("." + temp_stem + ".XXXXXX.tmp",
// owner-only, synced) and renames it over `target`. The fault point
// `<fault_name>.staged` lies between the sync and the rename.
Result<void> replace_file_atomically(const fs::path& target, std::string_view bytes, std::string_view temp_stem,
                                     const AtomicWriteWording& wording, std::string_view fault_name = {});

// True when the path, examined without following links, is a directory.
bool is_real_directory(const fs::path& path);
// True when something (even a dangling link) sits at the path.
bool entry_exists(const fs::path& path);
// Removes a regular file, never through a link. Missing files are fine.
void remove_regular_file(const fs::path& path);

}  // namespace orvane::history
