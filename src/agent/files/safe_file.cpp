/*
 * Opens, reads, writes and deletes plain files while refusing links and noticing when a path comes
 * to mean another file. Each checked operation first goes through locate, which settles the path
 * and holds its folder by descriptor; later steps look up the file's name beneath that folder.
 * Opens compare the descriptor with the entry found afterwards, and a replacing write compares the
 * entry before and after staging. Failures travel as SafeFileError values, which
 * fmt_safe_file_error turns into text. The recheck hook is the one piece of shared state, guarded
 * by its own mutex.
 */
#include "agent/files/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "core/atomic_file.h"
#include "core/read_file.h"
#include "core/runtime/file_io_check.h"
#include "core/system_error.h"
#include "core/text.h"

namespace orvane::agent {

namespace fs = std::filesystem;

namespace safe_file {

// Reads errno, so it has to be called straight after the failing system call, before another call
// can overwrite it.
SafeFileError last_error() { return SafeFileError::from_system(std::error_code(errno, std::system_category())); }

// lstat describes a link at the last name instead of following it; links among the folders before
// it are still followed.
SafeFileResult<struct stat> link_metadata(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return std::unexpected(last_error());
  return info;
}

// The modification time becomes one count of nanoseconds: 2 s and 5 ns give 2000000005.
SafeFileMetadata metadata_of(const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_size),
          static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec,
          static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

// The entry at the path before and after the open: a link is refused, and so
// is anything that is not a plain file (a FIFO would hold the open for good).
std::expected<void, SafeFileError> check_entry(const struct stat& info) {
  if (S_ISLNK(info.st_mode)) return std::unexpected(SafeFileError::of(SafeFileError::Kind::symlink_not_allowed));
  if (!S_ISREG(info.st_mode)) return std::unexpected(SafeFileError::of(SafeFileError::Kind::not_regular_file));
  return {};
}

std::mutex hook_mutex;
std::function<void(const fs::path&)> recheck_hook;

void run_recheck_hook(const fs::path& path) {
  // The hook is copied under the lock and called after its release. Called under the lock, a hook
  // that creates or ends a ScopedSafeFileRecheckHook would lock the same mutex twice.
  std::function<void(const fs::path&)> hook;
  {
    std::lock_guard lock(hook_mutex);
    hook = recheck_hook;
  }
  if (hook) hook(path);
}

// The temporary siblings of one target: ".<name>.orvane-write.<6 letters or digits>.tmp".
std::string staging_stem(const fs::path& target) { return target.filename().string() + ".orvane-write"; }

// A folder held open by descriptor. Its path "/proc/self/fd/<n>" is resolved
// by the kernel to the held folder itself, whatever its names lead to now,
// so code that takes paths (the atomic writer) stays beneath it.
class HeldFolder {
 public:
  // Takes ownership of `fd`, which the destructor closes.
  explicit HeldFolder(int fd) : fd_(fd) {}
  ~HeldFolder() {
    if (fd_ >= 0) ::close(fd_);
  }
  // The source is left with -1, so the descriptor is closed once.
  HeldFolder(HeldFolder&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  // Swaps instead of closing: the old descriptor goes to `other` and is closed when that object
  // ends.
  HeldFolder& operator=(HeldFolder&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  HeldFolder(const HeldFolder&) = delete;
  HeldFolder& operator=(const HeldFolder&) = delete;

  int fd() const { return fd_; }
  // Valid while this object lives and in this process: once the descriptor is closed, its number
  // may stand for something else.
  fs::path path() const { return fs::path("/proc/self/fd") / std::to_string(fd_); }

 private:
  int fd_ = -1;
};

// The folder, one name at a time from the root (or the current folder),
// never following a link: a link or a file where a folder was means the
// path changed since it was resolved.
SafeFileResult<HeldFolder> hold_folder(const fs::path& folder) {
  // O_PATH gives a place to look names up from and needs no read permission on the folder itself.
  // For "/srv/a" the walk opens "/", then "srv" in it, then "a" in that.
  const int start = ::open(folder.is_absolute() ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (start < 0) return std::unexpected(last_error());
  HeldFolder held(start);
  for (const fs::path& name : folder.relative_path()) {
    if (name.empty() || name == ".") continue;
    // O_PATH with O_NOFOLLOW alone would open a link as an object of its own; O_DIRECTORY makes
    // the open fail with ENOTDIR instead, which the branch below reports as a changed path.
    const int next = ::openat(held.fd(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) {
      if (errno == ENOTDIR || errno == ELOOP) return std::unexpected(SafeFileError::of(SafeFileError::Kind::identity_changed));
      return std::unexpected(last_error());
    }
    // The previous folder ends up in the temporary and is closed here, so the loop keeps one
    // folder open between steps.
    held = HeldFolder(next);
  }
  return held;
}

// The shape every path must have: a name below a folder.
std::expected<void, SafeFileError> check_shape(const fs::path& path) {
  // The order decides the message: "/" has nothing below the root and gives "no parent directory",
  // while "a/" and "a/.." give "no file name". A bare "a" passes.
  if (path.empty()) return std::unexpected(SafeFileError::invalid_path("empty path"));
  const fs::path name = path.filename();
  if (path.relative_path().empty()) return std::unexpected(SafeFileError::invalid_path("no parent directory"));
  if (name.empty() || name == "." || name == "..") return std::unexpected(SafeFileError::invalid_path("no file name"));
  return {};
}

// The file's canonical path, its folder held and its own name.
struct LocatedFile {
  fs::path final_path;
  HeldFolder folder;
  fs::path name;

  // Leads through the held descriptor, so the LocatedFile must outlive each use of this path.
  fs::path entry_path() const { return folder.path() / name; }
};

SafeFileResult<LocatedFile> locate(const SafeFilePath& path) {
  fs::path final_path;
  // A path marked checked is not resolved again, so a link among its folders makes hold_folder
  // answer identity_changed. For other paths normalize_safe_path resolves such links first, and
  // hold_folder then catches those that appear afterwards.
  if (path.checked()) {
    if (auto shape = check_shape(path.path()); !shape) return std::unexpected(shape.error());
    final_path = path.path();
  } else {
    auto normalized = normalize_safe_path(path.path());
    if (!normalized) return std::unexpected(normalized.error());
    final_path = std::move(*normalized);
  }
  // A bare name has an empty parent, for which hold_folder returns the current folder.
  auto folder = hold_folder(final_path.parent_path());
  if (!folder) return std::unexpected(folder.error());
  fs::path name = final_path.filename();
  return LocatedFile{std::move(final_path), std::move(*folder), std::move(name)};
}

SafeFileResult<struct stat> entry_metadata(const LocatedFile& file) {
  struct stat info {};
  // Looks the name up in the held folder and describes a link itself, so callers can see and
  // refuse it.
  if (::fstatat(file.folder.fd(), file.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return std::unexpected(last_error());
  return info;
}

// The entry when something is there (a dangling link counts); none when
// nothing is, or when its metadata cannot be read.
std::optional<struct stat> existing_entry(const LocatedFile& file) {
  auto info = entry_metadata(file);
  if (!info) return std::nullopt;
  return *info;
}

}  // namespace safe_file

// There is one hook for the whole process: installing another replaces it, and the end of either
// object leaves none, so hooks do not nest.
ScopedSafeFileRecheckHook::ScopedSafeFileRecheckHook(std::function<void(const fs::path&)> hook) {
  std::lock_guard lock(safe_file::hook_mutex);
  safe_file::recheck_hook = std::move(hook);
}

ScopedSafeFileRecheckHook::~ScopedSafeFileRecheckHook() {
  std::lock_guard lock(safe_file::hook_mutex);
  safe_file::recheck_hook = nullptr;
}

// For failures known just by their text: io_error is not set here, and fmt_safe_file_error falls
// back to the message.
SafeFileError SafeFileError::io_text(std::string system_text) {
  SafeFileError error = of(Kind::io);
  error.message = std::move(system_text);
  return error;
}

SafeFileError SafeFileError::invalid_path(std::string message) {
  SafeFileError error;
  error.kind = Kind::invalid_path;
  error.message = std::move(message);
  return error;
}

SafeFileError SafeFileError::not_text_file(std::string invalid_sequence) {
  SafeFileError error = of(Kind::not_text);
  error.message = std::move(invalid_sequence);
  return error;
}

SafeFileError SafeFileError::of(Kind kind) {
  SafeFileError error;
  error.kind = kind;
  return error;
}

// A missing file gets its own kind so that callers can tell it apart; other system errors keep
// their code for the text made later.
SafeFileError SafeFileError::from_system(std::error_code error) {
  if (core::is_not_found(error)) return of(Kind::not_found);
  SafeFileError io = of(Kind::io);
  io.io_error = error;
  return io;
}

SafeFileError SafeFileError::too_large_file(std::uint64_t size, std::uint64_t max_bytes) {
  SafeFileError error = of(Kind::too_large);
  error.size = size;
  error.max_bytes = max_bytes;
  return error;
}

std::string fmt_safe_file_error(const SafeFileError& error) {
  using Kind = SafeFileError::Kind;
  switch (error.kind) {
    case Kind::invalid_path: return "invalid path: " + error.message;
    case Kind::not_found: return "file not found";
    case Kind::symlink_not_allowed: return "symlink not allowed";
    case Kind::not_regular_file: return "not a regular file";
    case Kind::identity_changed: return "path identity changed during open (possible TOCTOU)";
    case Kind::too_large: return fmt::format("file too large: {} bytes (max {})", error.size, error.max_bytes);
    // A binary file: what is wrong is its content, not the path the user gave.
    case Kind::not_text: return "not a text file (not valid UTF-8: " + error.message + ")";
    case Kind::io: break;
  }
  // Reached for the io kind: a system code takes precedence over the stored message.
  return "io error: " + (error.io_error ? core::system_error_text(error.io_error) : error.message);
}

SafeOpenedFile::SafeOpenedFile(int fd, SafeFileMetadata metadata, fs::path final_path)
    : fd_(fd), metadata_(metadata), final_path_(std::move(final_path)) {}

SafeOpenedFile::~SafeOpenedFile() {
  if (fd_ >= 0) ::close(fd_);
}

// The moved-from object keeps -1 and closes nothing.
SafeOpenedFile::SafeOpenedFile(SafeOpenedFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), metadata_(other.metadata_), final_path_(std::move(other.final_path_)) {}

SafeOpenedFile& SafeOpenedFile::operator=(SafeOpenedFile&& other) noexcept {
  // Without this test a self-assignment would close the descriptor it is about to keep.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    metadata_ = other.metadata_;
    final_path_ = std::move(other.final_path_);
  }
  return *this;
}

// Resolves the links of the folder but leaves the last name as given, so a link there is still
// seen and refused by the later checks. If /tmp/l leads to /srv/d, "/tmp/l/x" becomes "/srv/d/x".
// The folder must exist, the file need not.
SafeFileResult<fs::path> normalize_safe_path(const fs::path& path) {
  if (auto shape = safe_file::check_shape(path); !shape) return std::unexpected(shape.error());
  const fs::path name = path.filename();
  // A bare name has no parent, and realpath fails on an empty string, so the current folder is
  // named explicitly.
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  // Given a null buffer, realpath allocates the result with malloc, which is why the deleter is
  // free.
  const std::unique_ptr<char, decltype(&std::free)> canonical(::realpath(folder.c_str(), nullptr), &std::free);
  if (!canonical) return std::unexpected(safe_file::last_error());
  return fs::path(canonical.get()) / name;
}

// Checks the entry, opens it, checks what was opened, then looks the entry up again. The
// descriptor is returned if both still name the same plain file and, when the limit is enforced,
// its size is at most max_bytes.
SafeFileResult<SafeOpenedFile> open_file_checked(const SafeFilePath& path, bool enforce_limit, std::uint64_t max_bytes) {
  core::runtime::check_file_io_allowed("a checked file open");
  auto file = safe_file::locate(path);
  if (!file) return std::unexpected(file.error());
  auto before = safe_file::entry_metadata(*file);
  if (!before) return std::unexpected(before.error());
  if (auto entry = safe_file::check_entry(*before); !entry) return std::unexpected(entry.error());

  // O_NONBLOCK: should a FIFO take the file's place after the check, the open
  // returns instead of waiting for a writer; a plain file ignores the flag.
  const int fd = ::openat(file->folder.fd(), file->name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    // ELOOP comes from O_NOFOLLOW: a link took the file's place after the first check.
    if (errno == ELOOP) return std::unexpected(SafeFileError::of(SafeFileError::Kind::symlink_not_allowed));
    return std::unexpected(safe_file::last_error());
  }
  // Owns the descriptor from here: every failure below closes it.
  SafeOpenedFile opened(fd, {}, file->final_path);
  struct stat held {};
  // Asks the descriptor, not the name, so the type and size below belong to the file that was
  // really opened.
  if (::fstat(fd, &held) != 0) return std::unexpected(safe_file::last_error());
  if (!S_ISREG(held.st_mode)) return std::unexpected(SafeFileError::of(SafeFileError::Kind::not_regular_file));
  // The flag was needed for the open alone; it is cleared so that the caller gets a descriptor in
  // ordinary blocking mode.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return std::unexpected(safe_file::last_error());

  safe_file::run_recheck_hook(file->final_path);
  // The second lookup must come after the open: a file renamed over the name in between shows up
  // here as a different identity from `held`.
  auto after = safe_file::entry_metadata(*file);
  if (!after) return std::unexpected(after.error());
  if (S_ISLNK(after->st_mode)) return std::unexpected(SafeFileError::of(SafeFileError::Kind::symlink_not_allowed));
  const SafeFileMetadata metadata = safe_file::metadata_of(held);
  if (!metadata.same_identity(safe_file::metadata_of(*after))) {
    return std::unexpected(SafeFileError::of(SafeFileError::Kind::identity_changed));
  }
  // A file of exactly max_bytes passes.
  if (enforce_limit && metadata.size > max_bytes) {
    return std::unexpected(SafeFileError::too_large_file(metadata.size, max_bytes));
  }
  // Filled in last, so an opened file handed to a caller carries the metadata its checks were made
  // on.
  opened.metadata_ = metadata;
  return opened;
}

// Goes by the plain path without holding the folder or checking its shape, and accepts links and
// folders as well as files.
SafeFileResult<SafeFileMetadata> read_link_metadata(const fs::path& path) {
  auto info = safe_file::link_metadata(path);
  if (!info) return std::unexpected(info.error());
  return safe_file::metadata_of(*info);
}

// Reads through the descriptor that was checked, so no second lookup of the name can lead to
// another file.
std::expected<std::string, std::error_code> read_opened_file(const SafeOpenedFile& file) {
  return core::read_fd_bytes(file.fd());
}

}  // namespace orvane::agent

namespace orvane::agent {

SafeFileResult<std::string> read_file_bytes_checked(const SafeFilePath& path, bool enforce_limit, std::uint64_t max_bytes) {
  auto opened = open_file_checked(path, enforce_limit, max_bytes);
  if (!opened) return std::unexpected(opened.error());
  auto bytes = read_opened_file(*opened);
  // A read failure arrives as a bare system code and is given the same error type as the open's
  // failures.
  if (!bytes) return std::unexpected(SafeFileError::from_system(bytes.error()));
  return std::move(*bytes);
}

SafeFileResult<std::string> read_file_text_checked(const SafeFilePath& path, bool enforce_limit, std::uint64_t max_bytes) {
  auto bytes = read_file_bytes_checked(path, enforce_limit, max_bytes);
  if (!bytes) return bytes;
  // The decoded text serves as a test alone; on success the bytes are returned unchanged.
  if (auto text = core::checked_utf8(*bytes); !text) return std::unexpected(SafeFileError::not_text_file(text.error()));
  return bytes;
}

// Opens the file itself instead of calling read_file_text_checked, because it also needs the
// metadata of that very open. A caller can pass it to write_file_checked as expected_identity to
// have the write refused if the file is no longer the one read.
SafeFileResult<SafeFileText> read_file_text_for_replace(const SafeFilePath& path, std::uint64_t max_bytes) {
  auto opened = open_file_checked(path, true, max_bytes);
  if (!opened) return std::unexpected(opened.error());
  auto bytes = read_opened_file(*opened);
  if (!bytes) return std::unexpected(SafeFileError::from_system(bytes.error()));
  if (auto text = core::checked_utf8(*bytes); !text) return std::unexpected(SafeFileError::not_text_file(text.error()));
  return SafeFileText{std::move(*bytes), opened->metadata()};
}

SafeFileResult<SafeOpenedFile> open_file_for_write_checked(const SafeFilePath& path, SafeWriteMode mode) {
  using Kind = SafeFileError::Kind;
  core::runtime::check_file_io_allowed("a checked file open");
  auto file = safe_file::locate(path);
  if (!file) return std::unexpected(file.error());
  // No entry is not an error yet: the mode below decides whether a missing file is created or
  // refused.
  const std::optional<struct stat> before = safe_file::existing_entry(*file);
  if (before) {
    if (S_ISLNK(before->st_mode)) return std::unexpected(SafeFileError::of(Kind::symlink_not_allowed));
    if (!S_ISREG(before->st_mode)) return std::unexpected(SafeFileError::of(Kind::not_regular_file));
  }
  // With O_NONBLOCK a write-only open of a FIFO without a reader fails at once instead of waiting
  // for one.
  int flags = O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
  switch (mode) {
    case SafeWriteMode::create_or_truncate: flags |= O_CREAT | O_TRUNC; break;
    case SafeWriteMode::create_new:
      if (before) return std::unexpected(SafeFileError::invalid_path("file already exists (CreateNew)"));
      // The look above gives the clear message; O_EXCL covers a file that appears after it, which
      // makes the open fail.
      flags |= O_CREAT | O_EXCL;
      break;
    case SafeWriteMode::existing_only:
      // Without O_CREAT, a file that vanishes after this check makes the open fail with ENOENT,
      // which last_error also reports as not_found.
      if (!before) return std::unexpected(SafeFileError::of(Kind::not_found));
      break;
  }
  // The mode applies to a newly created file and is reduced by the process's umask.
  const int fd = ::openat(file->folder.fd(), file->name.c_str(), flags, 0666);
  if (fd < 0) {
    if (errno == ELOOP) return std::unexpected(SafeFileError::of(Kind::symlink_not_allowed));
    return std::unexpected(safe_file::last_error());
  }
  SafeOpenedFile opened(fd, {}, file->final_path);
  struct stat held {};
  if (::fstat(fd, &held) != 0) return std::unexpected(safe_file::last_error());
  if (!S_ISREG(held.st_mode)) return std::unexpected(SafeFileError::of(Kind::not_regular_file));
  const int status = ::fcntl(fd, F_GETFL);
  if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) return std::unexpected(safe_file::last_error());
  // A file that was not there before has no earlier entry to confirm, so it skips both the hook
  // and the comparison.
  if (before) {
    safe_file::run_recheck_hook(file->final_path);
    auto after = safe_file::entry_metadata(*file);
    if (!after) return std::unexpected(after.error());
    if (S_ISLNK(after->st_mode)) return std::unexpected(SafeFileError::of(Kind::symlink_not_allowed));
    // Compares `held`, taken after the open, rather than `before`: truncating at the open may
    // already have changed the size and time recorded there.
    if (!safe_file::metadata_of(held).same_identity(safe_file::metadata_of(*after))) {
      return std::unexpected(SafeFileError::of(Kind::identity_changed));
    }
  }
  opened.metadata_ = safe_file::metadata_of(held);
  return opened;
}

// Replaces the file as a whole: the bytes go to a temporary sibling, which is renamed over the
// target after the last check. A missing target is created unless expected_identity is given.
// Returns the path of the file, not the descriptor path used for staging.
SafeFileResult<fs::path> write_file_checked(const SafeFilePath& path, std::string_view bytes,
                                            const std::optional<SafeFileMetadata>& expected_identity) {
  using Kind = SafeFileError::Kind;
  core::runtime::check_file_io_allowed("a checked file write");
  auto file = safe_file::locate(path);
  if (!file) return std::unexpected(file.error());
  const std::optional<struct stat> before = safe_file::existing_entry(*file);
  if (before) {
    if (S_ISLNK(before->st_mode)) return std::unexpected(SafeFileError::of(Kind::symlink_not_allowed));
    if (!S_ISREG(before->st_mode)) return std::unexpected(SafeFileError::of(Kind::not_regular_file));
  }
  // With an expected identity, a missing file counts as changed too, so the write does not bring
  // back a file deleted since it was read.
  if (expected_identity && !(before && safe_file::metadata_of(*before).same_identity(*expected_identity))) {
    return std::unexpected(SafeFileError::of(Kind::identity_changed));
  }
  // Staged and renamed beneath the held folder, never through its names.
  const fs::path target = file->entry_path();
  const std::string stem = safe_file::staging_stem(target);
  // Clears leftovers with the same stem before staging, so it cannot meet the file staged next.
  core::remove_stale_temp_files(file->folder.path(), stem);
  auto staged = core::stage_file(target, bytes, stem);
  if (!staged) return std::unexpected(SafeFileError::io_text(staged.error().system_text));
  // The new file keeps the old one's permissions; a new one stays owner-only.
  if (before && ::chmod(staged->temp_path().c_str(), before->st_mode & 07777) != 0) return std::unexpected(safe_file::last_error());
  if (before) {
    // Looks again as late as possible, just before the rename, since staging takes time in which
    // the target may change.
    safe_file::run_recheck_hook(file->final_path);
    const std::optional<struct stat> now = safe_file::existing_entry(*file);
    // A target that was there before staging and is gone now counts as changed, not as a new file
    // to create.
    if (!now) return std::unexpected(SafeFileError::of(Kind::identity_changed));
    if (S_ISLNK(now->st_mode)) return std::unexpected(SafeFileError::of(Kind::symlink_not_allowed));
    if (!safe_file::metadata_of(*before).same_identity(safe_file::metadata_of(*now))) {
      return std::unexpected(SafeFileError::of(Kind::identity_changed));
    }
  }
  if (auto committed = std::move(*staged).commit_replace(); !committed) {
    return std::unexpected(SafeFileError::io_text(committed.error().system_text));
  }
  // A member is not moved implicitly on return, so the move is spelled out to avoid a copy.
  return std::move(file->final_path);
}

// Works on the entry without opening it. Links and folders are refused; other kinds, a FIFO for
// instance, are removed like plain files.
SafeFileResult<fs::path> delete_file_checked(const SafeFilePath& path) {
  using Kind = SafeFileError::Kind;
  core::runtime::check_file_io_allowed("a checked file delete");
  auto file = safe_file::locate(path);
  if (!file) return std::unexpected(file.error());
  auto entry = safe_file::entry_metadata(*file);
  if (!entry) return std::unexpected(entry.error());
  if (S_ISLNK(entry->st_mode)) return std::unexpected(SafeFileError::of(Kind::symlink_not_allowed));
  if (S_ISDIR(entry->st_mode)) return std::unexpected(SafeFileError::of(Kind::not_regular_file));
  // Removes the name from the held folder, so renaming the folders above cannot redirect it. A
  // link that takes the place after the check is itself removed, not the file it leads to, and
  // flags of 0 make the kernel refuse a folder.
  if (::unlinkat(file->folder.fd(), file->name.c_str(), 0) != 0) return std::unexpected(safe_file::last_error());
  return std::move(file->final_path);
}

}  // namespace orvane::agent
