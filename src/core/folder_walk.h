#pragma once
// A breadth-first walk of folders that reads each folder's entries once,
// with the kinds its directory records: a folder of a hundred thousand files
// costs one read of its entries and no look at each file, so a walk of a
// developer's hidden folders takes a fraction of a second. Any thread may call.
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace orvane::core {

enum class EntryKind { folder, link, file, other };

struct FolderEntry {
  std::string name;
  EntryKind kind;
};

// What the walk does after a folder's entries were seen.
enum class WalkStep {
  enter,  // walk its sub-folders too
  skip,   // leave its sub-folders out
  stop,   // end the walk
};

// The folder as the walk reached it, its open descriptor (for a look at one
// entry with fstatat), what fstat says of it and its entries ("." and ".."
// left out).
using FolderVisit = std::function<WalkStep(const std::filesystem::path& folder, int folder_fd, const struct stat& info,
                                           const std::vector<FolderEntry>& entries)>;

// Walks `roots` (each followed where it is a link) and, as `visit` says,
// their sub-folders (never through a link), each folder once however many
// ways lead to it. Folders that cannot be read are left out.
void walk_folders(const std::vector<std::filesystem::path>& roots, const FolderVisit& visit);

}  // namespace orvane::core
