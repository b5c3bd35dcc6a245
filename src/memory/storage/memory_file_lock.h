#pragma once
// One lock per memory file for the whole process. Every writer of a memory
// file (the pages' saves, learning, the agent's tools, the start-up
// maintenance) holds it from reading the file's revision to the rename of its
// write, so a save lands on the revision it read or answers
// MEMORY_REVISION_CONFLICT; none answers ok and is then overwritten.
//
// Files are keyed by their resolved path, so two spellings of one file share
// a lock. Taking it blocks: do it on the blocking pool or a thread of its
// own, never on a runtime worker or the main thread. A thread that holds the
// lock of a file may take it again (a save that loads the file it saves).
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace orvane::memory {

class MemoryFileLock {
 public:
  MemoryFileLock() = default;
  MemoryFileLock(MemoryFileLock&&) noexcept = default;
  MemoryFileLock& operator=(MemoryFileLock&&) = delete;
  ~MemoryFileLock();

 private:
  friend MemoryFileLock lock_memory_files(const std::vector<std::filesystem::path>& paths);
  // Released in the reverse of the order taken.
  std::vector<std::shared_ptr<std::recursive_mutex>> held_;
};

[[nodiscard]] MemoryFileLock lock_memory_file(const std::filesystem::path& path);
// The locks of several files at once, always taken in the same order, so two
// writers that each need two files (a rename) never wait on each other.
[[nodiscard]] MemoryFileLock lock_memory_files(const std::vector<std::filesystem::path>& paths);

// Undoes a write whose result no record could keep: puts `previous` back, or
// removes the file when there was none before, but only while the file still
// holds `written_revision`. A save that landed on top since stands, and the
// answer is false.
Result<bool> undo_memory_write(const std::filesystem::path& path, std::string_view written_revision,
                               const std::optional<std::string>& previous);

}  // namespace orvane::memory
