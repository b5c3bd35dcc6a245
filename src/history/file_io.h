#pragma once
// Small file helpers of the history: whole-file reads, atomic replacement with
// the history's own message wording, and whether anything sits at a path.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "core/atomic_file.h"
#include "core/result.h"

namespace orvane::history {

namespace fs = std::filesystem;

// The whole file; the error is the system's text.
Result<std::string> read_file_bytes(const fs::path& path);

// A whole file held read-only: a regular file is mapped (the history file
// runs to a hundred megabytes, which the page cache already holds), anything
// else is read, so that its failure reads as read_file_bytes gives it. The
// history replaces its files by renaming, which leaves a mapping whole; a
// file truncated in place by another program while mapped cannot be guarded.
class HeldFile {
 public:
  static Result<std::shared_ptr<const HeldFile>> open(const fs::path& path);
  static std::shared_ptr<const HeldFile> of(std::string bytes);
  ~HeldFile();
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

  std::string_view bytes() const { return mapped_ ? std::string_view(static_cast<const char*>(mapped_), size_) : read_; }

 private:
  HeldFile() = default;
  void* mapped_ = nullptr;
  std::size_t size_ = 0;
  std::string read_;
};

// The message prefix of each failing step of an atomic write; the system's
// error text follows the prefix. `write_names_temp` adds the temporary file:
// '... at path "<temp>"'.
struct AtomicWriteWording {
  std::string_view no_parent;
  std::string_view create;
  std::string_view write;
  std::string_view sync;
  std::string_view replace;
  bool write_names_temp = false;
};

std::string describe_write_failure(const core::AtomicWriteError& error, const AtomicWriteWording& wording);

// Writes `bytes` to a temporary sibling ("." + temp_stem + ".XXXXXX.tmp",
// owner-only, synced) and renames it over `target`. The fault point
// `<fault_name>.staged` lies between the sync and the rename.
Result<void> replace_file_atomically(const fs::path& target, std::string_view bytes, std::string_view temp_stem,
                                     const AtomicWriteWording& wording, std::string_view fault_name = {});

// Writes the audio of a new record under its own new name (created or
// truncated, owner-only), with no sync of its own: the journal's one sync
// acknowledges the record, and the audio's writeback is started first so
// that it is on its way to the disk by then.
Result<void> write_record_audio(const fs::path& path, std::string_view bytes);

// True when something (even a dangling link) sits at the path.
bool entry_exists(const fs::path& path);

}  // namespace orvane::history
