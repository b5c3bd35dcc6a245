#pragma once
// One note of the memory listing made from its file, reached through the
// descriptor of its folder: its preview, headings, description and role.
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "memory/storage/listing.h"

namespace orvane::memory {

// The characters of a body that its summary shows.
inline constexpr std::size_t kBodyPreviewChars = 400;

// What tells a note's file changed since its summary was made. Status
// changes (ctime) catch a rewrite that keeps size and modification time.
struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modified_ns = 0;
  std::int64_t changed_ns = 0;
  bool operator==(const FileStamp&) const = default;

  static FileStamp of(const struct stat& info);
};

// The summary of the note `name` of the folder open as `folder_fd`, whose
// status (links followed) is `info`. Only a regular file's text is read, as
// UTF-8, into `bytes`, whose room is kept from note to note; a note that
// cannot be read has an empty preview.
KnowledgeNoteSummary read_note_summary(int folder_fd, const std::string& name, const struct stat& info,
                                       std::string& bytes);

// A note whose status cannot be read at all, as the documents' reader gives it.
KnowledgeNoteSummary unstamped_note_summary(const std::filesystem::path& path);

}  // namespace orvane::memory
