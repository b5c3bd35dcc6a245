#pragma once
// The notes of one knowledge folder as a listing finds them: a note whose
// file is unchanged since the last listing keeps the summary made then, the
// others are read again, on a few threads when they are many.
#include <dirent.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "memory/storage/listing_note.h"

namespace orvane::memory {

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

// Runs `work(from, to)` over [0, count) in contiguous shares, each on a
// thread of its own when the notes are many enough to be worth one.
void in_shares(std::size_t count, const std::function<void(std::size_t, std::size_t)>& work);

}  // namespace orvane::memory
