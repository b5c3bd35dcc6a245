#pragma once
// Atomic file writes: the content goes into a temporary sibling, is synced to
// stable storage and then renamed onto the target in one step, so a reader
// sees the old file or the new one, never a partial one. Files are owner-only
// (0600). No lock is taken; any thread may call. Concurrent writers each stage
// under their own random name and the last rename wins.
//
//   auto staged = stage_file(path, bytes);        // target untouched so far
//   if (staged) auto done = std::move(*staged).commit_replace();
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace orvane::core {

// Where an atomic write failed; callers put their own prefix in front of
// `system_text` (e.g. "Failed to write temporary config file: ").
enum class AtomicWriteStep { no_parent, create_temp, write, sync, replace };

struct AtomicWriteError {
  AtomicWriteStep step;
  std::string system_text;  // e.g. "No space left on device (os error 28)"
  std::filesystem::path temp_path = {};  // the temporary file a failed create, write or sync step was at
};

template <class T>
using AtomicWriteResult = std::expected<T, AtomicWriteError>;

enum class CreateOutcome { created, already_exists };

// A written and synced temporary file beside its target. Dropping it without a
// commit closes and deletes the temporary file; a commit consumes it.
class StagedFile {
 public:
  StagedFile(StagedFile&& other) noexcept;
  StagedFile& operator=(StagedFile&& other) noexcept;
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  ~StagedFile();

  const std::filesystem::path& temp_path() const { return temp_path_; }
  const std::filesystem::path& target() const { return target_; }

  // Renames onto the target, replacing it. On failure the temporary file is deleted.
  AtomicWriteResult<void> commit_replace() &&;
  // Renames onto the target only if nothing is there; otherwise deletes the
  // temporary file and reports already_exists.
  AtomicWriteResult<CreateOutcome> commit_no_replace() &&;

 private:
  friend AtomicWriteResult<StagedFile> stage_file(const std::filesystem::path& target, std::string_view bytes,
                                                  std::string_view temp_stem);
  friend AtomicWriteResult<StagedFile> stage_file_named(const std::filesystem::path& target, std::string_view bytes,
                                                        std::string_view temp_name);
  // Writes and syncs a created temporary file.
  static AtomicWriteResult<StagedFile> fill(StagedFile staged, std::string_view bytes);
  StagedFile(int fd, std::filesystem::path temp_path, std::filesystem::path target);
  void discard();
  void finish_commit();

  int fd_ = -1;
  std::filesystem::path temp_path_;
  std::filesystem::path target_;
};

// Writes `bytes` into a new temporary file beside `target`, named
// "." + the target's stem + "." + 6 random letters or digits + ".tmp"
// (config.json -> .config.k3P9xQ.tmp), and syncs it. Does not touch `target`.
// A non-empty `temp_stem` takes the place of the target's stem in that name.
AtomicWriteResult<StagedFile> stage_file(const std::filesystem::path& target, std::string_view bytes,
                                         std::string_view temp_stem = {});

// The same with the temporary file named exactly `temp_name` beside `target`,
// for stores whose temporary names are part of their format
// (".<uuid>.tmp"). A file of that name already there is a create failure.
AtomicWriteResult<StagedFile> stage_file_named(const std::filesystem::path& target, std::string_view bytes,
                                               std::string_view temp_name);

// Removes the temporary files that a process ended between staging and
// renaming leaves behind: "." + `stem` + "." + six letters or digits + ".tmp"
// in `dir` (any stem when `stem` is empty). Plain files only; links and
// folders are left alone. Call it only when no write of that stem can be
// under way. Returns how many were removed.
std::size_t remove_stale_temp_files(const std::filesystem::path& dir, std::string_view stem = {});
// The same for staged files another writer names its own way: those plain
// files in `dir` whose name `is_staged` accepts.
std::size_t remove_stale_files_named(const std::filesystem::path& dir,
                                     const std::function<bool(std::string_view name)>& is_staged);

// Syncs the folder that holds `target`, so that a rename into it or the
// file's creation is durable. A failure changes nothing about the outcome
// (the file already holds its content) and is not reported.
void sync_parent_dir(const std::filesystem::path& target);

// Renames `from` to `to` unless something is already at `to` (EEXIST then):
// 0, or the errno. The file keeps its identity and its times. A test's
// fault at the replace step fails it too.
int rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

// Stage and replace in one call, for callers that put their own wording in
// front of the system's text (`system_text`, empty only for no_parent).
AtomicWriteResult<void> stage_and_replace(const std::filesystem::path& target, std::string_view bytes);

// Stage and replace in one call, with generic error texts
// ("Failed to write temporary file: ...").
Result<void> write_file_atomically(const std::filesystem::path& target, std::string_view bytes);

// The generic message of a failure, as write_file_atomically reports it.
std::string describe_atomic_write_error(const AtomicWriteError& error);

}  // namespace orvane::core
