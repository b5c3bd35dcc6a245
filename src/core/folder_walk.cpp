#include "core/folder_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <deque>
#include <set>
#include <utility>

namespace orvane::core {

namespace folder_walk {

namespace fs = std::filesystem;

EntryKind kind_of(unsigned char type) {
  switch (type) {
    case DT_DIR: return EntryKind::folder;
    case DT_LNK: return EntryKind::link;
    case DT_REG: return EntryKind::file;
    default: return EntryKind::other;
  }
}

EntryKind kind_of_mode(mode_t mode) {
  if (S_ISDIR(mode)) return EntryKind::folder;
  if (S_ISLNK(mode)) return EntryKind::link;
  if (S_ISREG(mode)) return EntryKind::file;
  return EntryKind::other;
}

// The entries of the open folder `fd`, which the call takes over; false when it cannot be read.
bool read_entries(int fd, std::vector<FolderEntry>& entries) {
  DIR* folder = ::fdopendir(fd);
  if (folder == nullptr) {
    ::close(fd);
    return false;
  }
  const int own_fd = ::dirfd(folder);
  while (const dirent* entry = ::readdir(folder)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    EntryKind kind = kind_of(entry->d_type);
    // File systems that do not record kinds in their folders: one look at the entry.
    if (entry->d_type == DT_UNKNOWN) {
      struct stat info {};
      if (::fstatat(own_fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
      kind = kind_of_mode(info.st_mode);
    }
    entries.push_back({std::string(name), kind});
  }
  ::closedir(folder);
  return true;
}

}  // namespace folder_walk

void walk_folders(const std::vector<std::filesystem::path>& roots, const FolderVisit& visit) {
  namespace fs = std::filesystem;
  struct Pending {
    fs::path folder;
    bool follow;  // a root, which may be a link
  };
  std::deque<Pending> pending;
  for (const fs::path& root : roots) pending.push_back({root, true});
  std::set<std::pair<dev_t, ino_t>> seen;
  std::vector<FolderEntry> entries;
  while (!pending.empty()) {
    const Pending next = std::move(pending.front());
    pending.pop_front();
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (next.follow ? 0 : O_NOFOLLOW);
    const int fd = ::open(next.folder.c_str(), flags);
    if (fd < 0) continue;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !seen.emplace(info.st_dev, info.st_ino).second) {
      ::close(fd);
      continue;
    }
    // The descriptor stays open for the visit's looks at single entries.
    const int kept = ::dup(fd);
    entries.clear();
    const bool read = folder_walk::read_entries(fd, entries);
    WalkStep step = WalkStep::skip;
    if (read && kept >= 0) step = visit(next.folder, kept, info, entries);
    if (kept >= 0) ::close(kept);
    if (step == WalkStep::stop) return;
    if (step != WalkStep::enter) continue;
    for (const FolderEntry& entry : entries) {
      if (entry.kind == EntryKind::folder) pending.push_back({next.folder / entry.name, false});
    }
  }
}

}  // namespace orvane::core
