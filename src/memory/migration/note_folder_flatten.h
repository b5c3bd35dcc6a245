#pragma once
// Notes of older layouts (in memory/notes, loose in the memory folder, or
// named note_XXXXXXXX.md) brought into the knowledge folder under title-based
// file names. Runs on every start, keeps no marker and finds nothing to do
// once the folder is current. Blocks on the disk.
#include <cstdint>

#include "core/result.h"

namespace orvane::memory {

// The number of files moved or renamed.
Result<std::uint64_t> flatten_legacy_notes_dir();

}  // namespace orvane::memory
