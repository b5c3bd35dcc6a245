#include "memory/storage/listing_notes.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <unordered_map>

#include "core/parallel_shares.h"
#include "core/system_error.h"
#include "log/log.h"
#include "memory/log_targets.h"
#include "memory/storage/note_naming.h"

namespace orvane::memory {

namespace {

constexpr std::size_t kNoPrevious = static_cast<std::size_t>(-1);

// A note whose file resolves outside the memory folder (a link leading out)
// is not listed: its text must not reach the listing. An entry that is no
// link lies where its folder does, which is resolved once for all of them.
bool resolves_inside(int folder_fd, const dirent& entry, const fs::path& folder, bool folder_inside,
                     const fs::path& memory_root) {
  bool link = entry.d_type == DT_LNK;
  if (entry.d_type == DT_UNKNOWN) {
    struct stat info {};
    if (::fstatat(folder_fd, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
    link = S_ISLNK(info.st_mode);
  }
  if (!link) return folder_inside;
  std::error_code error;
  const fs::path resolved = fs::canonical(folder / entry.d_name, error);
  if (error) return false;
  return path_is_within(resolved, memory_root);
}

// Finds each note among the last listing's. A folder whose entries did not
// change gives them in the same order again, so the next one is tried
// first, and the notes are met in the order they lie in memory; the names
// are indexed only when the order breaks.
class PreviousNotes {
 public:
  explicit PreviousNotes(const std::vector<ListedNote>& kept) : kept_(kept) {}

  std::size_t find(std::string_view name) {
    std::size_t at = next_;
    if (at >= kept_.size() || kept_[at].name != name) {
      if (by_name_.empty()) {
        by_name_.reserve(kept_.size());
        for (std::size_t i = 0; i < kept_.size(); ++i) by_name_.emplace(kept_[i].name, i);
      }
      const auto found = by_name_.find(name);
      if (found == by_name_.end()) return kNoPrevious;
      at = found->second;
    }
    next_ = at + 1;
    return at;
  }

 private:
  const std::vector<ListedNote>& kept_;
  std::size_t next_ = 0;
  std::unordered_map<std::string_view, std::size_t> by_name_;
};

// Reading a note costs several times its stamp: the notes to read are
// shared out from fewer of them on.
constexpr core::ShareSizes kReadShares{.items_per_thread = 128, .max_threads = 4};

// Stamps the note and takes its kept summary while its file is unchanged;
// false when it is to be read, as `info` stamped it. Stamped before it is
// read: a change meanwhile is read at the next listing.
bool settle_from_stamp(int folder_fd, const fs::path& folder, ListedNote& note, ListedNote* previous,
                       struct stat& info) {
  if (::fstatat(folder_fd, note.name.c_str(), &info, 0) != 0) {
    note.summary = unstamped_note_summary(folder / note.name);
    return true;
  }
  note.stamp = FileStamp::of(info);
  if (previous == nullptr || previous->stamp != note.stamp) return false;
  note.summary = std::move(previous->summary);
  return true;
}

}  // namespace

std::vector<ListedNote> list_folder_notes(const fs::path& folder, DIR* entries, std::vector<ListedNote>& last) {
  // Taken whole: summaries move out of it, and a listing that fails midway
  // leaves no kept note behind without its summary.
  std::vector<ListedNote> kept = std::move(last);
  last.clear();
  std::error_code error;
  const fs::path memory_root = fs::canonical(folder.parent_path(), error);
  const fs::path resolved_folder = fs::canonical(folder, error);
  const bool folder_inside = !error && path_is_within(resolved_folder, memory_root);
  // Read through the folder's own descriptor, which also opens each note,
  // so that no note's path is walked from the root.
  const int folder_fd = ::dirfd(entries);
  std::vector<ListedNote> notes;
  std::vector<std::size_t> previous;
  notes.reserve(kept.size());
  previous.reserve(kept.size());
  PreviousNotes previous_notes(kept);
  while (true) {
    errno = 0;
    const dirent* const found = ::readdir(entries);
    if (found == nullptr) {
      if (errno != 0)
        log::warn(kStorageLog, "Failed to read directory entry in memory folder: {}", core::system_error_text(errno));
      break;
    }
    const std::string_view name = found->d_name;
    if (name == "." || name == ".." || !is_knowledge_note_name(name) ||
        !resolves_inside(folder_fd, *found, folder, folder_inside, memory_root))
      continue;
    notes.push_back(ListedNote{std::string(name), std::nullopt, {}});
    previous.push_back(previous_notes.find(name));
  }

  // Each kept note is the previous one of at most one note (names are
  // unique in a folder), so the shares touch disjoint notes.
  std::vector<struct stat> infos(notes.size());
  std::vector<char> settled(notes.size());  // a byte each, which the shares set side by side
  core::in_shares(notes.size(), kNoteShares, [&](std::size_t from, std::size_t to) {
    for (std::size_t at = from; at < to; ++at) {
      ListedNote* const last_note = previous[at] == kNoPrevious ? nullptr : &kept[previous[at]];
      settled[at] = settle_from_stamp(folder_fd, folder, notes[at], last_note, infos[at]);
    }
  });
  // Then the notes that changed, or are new since the last listing.
  std::vector<std::size_t> to_read;
  for (std::size_t at = 0; at < notes.size(); ++at)
    if (!settled[at]) to_read.push_back(at);
  core::in_shares(to_read.size(), kReadShares, [&](std::size_t from, std::size_t to) {
    std::string bytes;  // the text of the note being read
    for (std::size_t at = from; at < to; ++at) {
      ListedNote& note = notes[to_read[at]];
      note.summary = read_note_summary(folder_fd, note.name, infos[to_read[at]], bytes);
    }
  });
  return notes;
}

}  // namespace orvane::memory
