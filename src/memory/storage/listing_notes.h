#pragma once
// The notes of one knowledge folder as a listing finds them: a note whose
// file is unchanged since the last listing keeps the summary made then, the
// others are read again, on a few threads when they are many.
#include <dirent.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/parallel_shares.h"
#include "memory/storage/listing_note.h"

namespace orvane::memory {

// Notes are settled, and copied out, a few threads at a time when many.
inline constexpr core::ShareSizes kNoteShares{.items_per_thread = 512, .max_threads = 4};

// One note of a listing.
struct ListedNote {
  std::string name;                // its file name in the folder
  std::optional<FileStamp> stamp;  // none when its status could not be read
  KnowledgeNoteSummary summary;
};

// The notes of `folder`, read from `entries` (that folder open), in the order
// the file system gives them. `last`, the notes of the last listing, gives
// up the summaries that still hold and is left empty.
std::vector<ListedNote> list_folder_notes(const std::filesystem::path& folder, DIR* entries,
                                          std::vector<ListedNote>& last);

}  // namespace orvane::memory
