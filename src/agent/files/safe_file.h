#pragma once
// Host files the agent touches for the user, opened so that a link put in the
// file's place, a folder, a FIFO or a file swapped between the checks and the
// open is refused. The file's folder is found from the root one name at a
// time without following a link and held open; everything after names the
// file beneath that folder, so a folder swapped for a link (or for another
// folder) on the way changes nothing. Blocking: call on the blocking pool,
// never on a runtime worker or the main thread.
#include <concepts>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace orvane::agent {

struct SafeFileError {
  enum class Kind { invalid_path, not_found, symlink_not_allowed, not_regular_file, identity_changed, too_large, not_text, io };
  Kind kind = Kind::io;
  std::string message;            // invalid_path: what is wrong with it; not_text: the first invalid UTF-8 sequence; io: the system's text when no code
  std::error_code io_error;       // io: the system's error
  std::uint64_t size = 0;         // too_large
  std::uint64_t max_bytes = 0;    // too_large

  static SafeFileError invalid_path(std::string message);
  static SafeFileError of(Kind kind);
  // A system error: "not found" becomes not_found, anything else io.
  static SafeFileError from_system(std::error_code error);
  static SafeFileError too_large_file(std::uint64_t size, std::uint64_t max_bytes);
  static SafeFileError io_text(std::string system_text);
  static SafeFileError not_text_file(std::string invalid_sequence);
};

// "invalid path: empty path", "file not found", "file too large: 9 bytes (max 8)",
// "not a text file (not valid UTF-8: ...)", ...
std::string fmt_safe_file_error(const SafeFileError& error);

template <class T>
using SafeFileResult = std::expected<T, SafeFileError>;

// Which file it is, whatever its name: what a swap changes.
struct FileId {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileId&) const = default;
};

// What the open descriptor says of the file. The identity of a file is all
// four: a same-size replacement keeps size and often the time, never device
// and inode.
struct SafeFileMetadata {
  std::uint64_t size = 0;
  std::int64_t modified_time_ns = 0;  // last data change, ns since the Unix epoch
  std::uint64_t device = 0;
  std::uint64_t inode = 0;

  FileId file_id() const { return {device, inode}; }
  bool same_identity(const SafeFileMetadata& other) const {
    return size == other.size && modified_time_ns == other.modified_time_ns && device == other.device &&
           inode == other.inode;
  }
};

enum class SafeWriteMode { create_or_truncate, create_new, existing_only };

// normalize_safe_path's result, given back by a caller that has run its own
// checks on it (what the path names, not only where it was written).
struct CheckedPath {
  std::filesystem::path path;
};

// The file an operation acts on: a path, whose folder's links are followed
// once (normalize_safe_path), or a checked path, taken as it is: a folder of
// it that has become a link since the caller's checks fails the call
// (identity_changed) instead of leading elsewhere.
class SafeFilePath {
 public:
  template <class P>
    requires std::constructible_from<std::filesystem::path, P>
  SafeFilePath(P&& path) : path_(std::forward<P>(path)) {}
  SafeFilePath(CheckedPath checked) : path_(std::move(checked.path)), checked_(true) {}

  const std::filesystem::path& path() const { return path_; }
  bool checked() const { return checked_; }

 private:
  std::filesystem::path path_;
  bool checked_ = false;
};

// An open file and what was checked of it; the descriptor closes with it.
class SafeOpenedFile {
 public:
  SafeOpenedFile(int fd, SafeFileMetadata metadata, std::filesystem::path final_path);
  ~SafeOpenedFile();
  SafeOpenedFile(SafeOpenedFile&& other) noexcept;
  SafeOpenedFile& operator=(SafeOpenedFile&& other) noexcept;
  SafeOpenedFile(const SafeOpenedFile&) = delete;
  SafeOpenedFile& operator=(const SafeOpenedFile&) = delete;

  int fd() const { return fd_; }
  const SafeFileMetadata& metadata() const { return metadata_; }
  // The canonical parent folder joined with the file's own name.
  const std::filesystem::path& final_path() const { return final_path_; }

 private:
  friend SafeFileResult<SafeOpenedFile> open_file_checked(const SafeFilePath&, bool, std::uint64_t);
  friend SafeFileResult<SafeOpenedFile> open_file_for_write_checked(const SafeFilePath&, SafeWriteMode);
  int fd_ = -1;
  SafeFileMetadata metadata_;
  std::filesystem::path final_path_;
};

// The canonical form of the path's folder (links in it followed) joined with
// its last component, which is left as it is so a link there is still seen.
// A bare name is taken in the current folder.
SafeFileResult<std::filesystem::path> normalize_safe_path(const std::filesystem::path& path);

// Opens an existing regular file for reading: the path's own entry is looked
// at without following a link, the file opened without following one, and the
// entry looked at again; it must still be the opened file. With
// `enforce_limit`, a file larger than `max_bytes` is refused.
SafeFileResult<SafeOpenedFile> open_file_checked(const SafeFilePath& path, bool enforce_limit,
                                                 std::uint64_t max_bytes);

// What the path's own entry says, a link not followed.
SafeFileResult<SafeFileMetadata> read_link_metadata(const std::filesystem::path& path);

// The rest of an opened file's bytes, from its current offset.
std::expected<std::string, std::error_code> read_opened_file(const SafeOpenedFile& file);

// The whole file through open_file_checked; as text it must be UTF-8
// (not_text otherwise).
SafeFileResult<std::string> read_file_bytes_checked(const SafeFilePath& path, bool enforce_limit,
                                                    std::uint64_t max_bytes);
SafeFileResult<std::string> read_file_text_checked(const SafeFilePath& path, bool enforce_limit,
                                                   std::uint64_t max_bytes);

// The text of a file and the identity it had when read, so that a
// replacement can refuse a file changed since (write_file_checked).
struct SafeFileText {
  std::string text;
  SafeFileMetadata identity;
};
SafeFileResult<SafeFileText> read_file_text_for_replace(const SafeFilePath& path, std::uint64_t max_bytes);

// Opens a file for writing in place, with the checks of open_file_checked;
// a file that was there before is checked again after the open.
SafeFileResult<SafeOpenedFile> open_file_for_write_checked(const SafeFilePath& path, SafeWriteMode mode);

// Replaces the whole file atomically and returns its canonical path: the
// bytes go into a sibling created exclusively (with the old file's mode, or
// owner-only for a new file), are synced, the old file is checked to be the
// one looked at first, and the sibling is renamed over it. A failure at any
// step leaves the old bytes; a sibling a killed write left behind goes with
// the next write of the file. A hard link to the old file keeps the old bytes.
// With `expected_identity` the file must still be the one read with it
// (read_file_text_for_replace) when the write starts: a change made since
// the read is refused as identity_changed, never overwritten.
SafeFileResult<std::filesystem::path> write_file_checked(const SafeFilePath& path, std::string_view bytes,
                                                         const std::optional<SafeFileMetadata>& expected_identity = std::nullopt);

// Removes a regular file (never a link or a folder); returns its canonical path.
SafeFileResult<std::filesystem::path> delete_file_checked(const SafeFilePath& path);

// Test seam: while it lives, `hook` runs with the canonical path between the
// open and the re-check of a checked open, and between the staging and the
// re-check of a checked write, where a concurrent replacement would happen.
class ScopedSafeFileRecheckHook {
 public:
  explicit ScopedSafeFileRecheckHook(std::function<void(const std::filesystem::path&)> hook);
  ~ScopedSafeFileRecheckHook();
  ScopedSafeFileRecheckHook(const ScopedSafeFileRecheckHook&) = delete;
  ScopedSafeFileRecheckHook& operator=(const ScopedSafeFileRecheckHook&) = delete;
};

}  // namespace orvane::agent
