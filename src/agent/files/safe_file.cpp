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

SafeFileError last_error() { return SafeFileError::from_system(std::error_code(errno, std::system_category())); }

SafeFileResult<struct stat> link_metadata(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return std::unexpected(last_error());
  return info;
}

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
  std::function<void(const fs::path&)> hook;
  {
    std::lock_guard lock(hook_mutex);
    hook = recheck_hook;
  }
  if (hook) hook(path);
}

// The entry at the path when something is there (a dangling link counts);
// none when nothing is, or when its metadata cannot be read.
std::optional<struct stat> existing_entry(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
  return info;
}

// The temporary siblings of one target: ".<name>.orvane-write.<6 letters or digits>.tmp".
std::string staging_stem(const fs::path& target) { return target.filename().string() + ".orvane-write"; }

}  // namespace safe_file

ScopedSafeFileRecheckHook::ScopedSafeFileRecheckHook(std::function<void(const fs::path&)> hook) {
  std::lock_guard lock(safe_file::hook_mutex);
  safe_file::recheck_hook = std::move(hook);
}

ScopedSafeFileRecheckHook::~ScopedSafeFileRecheckHook() {
  std::lock_guard lock(safe_file::hook_mutex);
  safe_file::recheck_hook = nullptr;
}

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
  return "io error: " + (error.io_error ? core::system_error_text(error.io_error) : error.message);
}

SafeOpenedFile::SafeOpenedFile(int fd, SafeFileMetadata metadata, fs::path final_path)
    : fd_(fd), metadata_(metadata), final_path_(std::move(final_path)) {}

SafeOpenedFile::~SafeOpenedFile() {
  if (fd_ >= 0) ::close(fd_);
}

SafeOpenedFile::SafeOpenedFile(SafeOpenedFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), metadata_(other.metadata_), final_path_(std::move(other.final_path_)) {}

SafeOpenedFile& SafeOpenedFile::operator=(SafeOpenedFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    metadata_ = other.metadata_;
    final_path_ = std::move(other.final_path_);
  }
  return *this;
}

SafeFileResult<fs::path> normalize_safe_path(const fs::path& path) {
  if (path.empty()) return std::unexpected(SafeFileError::invalid_path("empty path"));
  const fs::path name = path.filename();
  if (path.relative_path().empty()) return std::unexpected(SafeFileError::invalid_path("no parent directory"));
  if (name.empty() || name == "." || name == "..") {
    return std::unexpected(SafeFileError::invalid_path("no file name"));
  }
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  const std::unique_ptr<char, decltype(&std::free)> canonical(::realpath(folder.c_str(), nullptr), &std::free);
  if (!canonical) return std::unexpected(safe_file::last_error());
  return fs::path(canonical.get()) / name;
}

SafeFileResult<SafeOpenedFile> open_file_checked(const fs::path& path, bool enforce_limit, std::uint64_t max_bytes) {
  core::runtime::check_file_io_allowed("a checked file open");
  auto final_path = normalize_safe_path(path);
  if (!final_path) return std::unexpected(final_path.error());
  auto before = safe_file::link_metadata(*final_path);
  if (!before) return std::unexpected(before.error());
  if (auto entry = safe_file::check_entry(*before); !entry) return std::unexpected(entry.error());

  // O_NONBLOCK: should a FIFO take the file's place after the check, the open
  // returns instead of waiting for a writer; a plain file ignores the flag.
  const int fd = ::open(final_path->c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ELOOP) return std::unexpected(SafeFileError::of(SafeFileError::Kind::symlink_not_allowed));
    return std::unexpected(safe_file::last_error());
  }
  // Owns the descriptor from here: every failure below closes it.
  SafeOpenedFile opened(fd, {}, *final_path);
  struct stat held {};
  if (::fstat(fd, &held) != 0) return std::unexpected(safe_file::last_error());
  if (!S_ISREG(held.st_mode)) return std::unexpected(SafeFileError::of(SafeFileError::Kind::not_regular_file));
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return std::unexpected(safe_file::last_error());

  safe_file::run_recheck_hook(*final_path);
  auto after = safe_file::link_metadata(*final_path);
  if (!after) return std::unexpected(after.error());
  if (S_ISLNK(after->st_mode)) return std::unexpected(SafeFileError::of(SafeFileError::Kind::symlink_not_allowed));
  const SafeFileMetadata metadata = safe_file::metadata_of(held);
  if (!metadata.same_identity(safe_file::metadata_of(*after))) {
    return std::unexpected(SafeFileError::of(SafeFileError::Kind::identity_changed));
  }
  if (enforce_limit && metadata.size > max_bytes) {
    return std::unexpected(SafeFileError::too_large_file(metadata.size, max_bytes));
  }
  opened.metadata_ = metadata;
  return opened;
}

SafeFileResult<SafeFileMetadata> read_link_metadata(const fs::path& path) {
  auto info = safe_file::link_metadata(path);
  if (!info) return std::unexpected(info.error());
  return safe_file::metadata_of(*info);
}

std::expected<std::string, std::error_code> read_opened_file(const SafeOpenedFile& file) {
  return core::read_fd_bytes(file.fd());
}

}  // namespace orvane::agent

namespace orvane::agent {

SafeFileResult<std::string> read_file_bytes_checked(const fs::path& path, bool enforce_limit, std::uint64_t max_bytes) {
  auto opened = open_file_checked(path, enforce_limit, max_bytes);
  if (!opened) return std::unexpected(opened.error());
  auto bytes = read_opened_file(*opened);
  if (!bytes) return std::unexpected(SafeFileError::from_system(bytes.error()));
  return std::move(*bytes);
}

SafeFileResult<std::string> read_file_text_checked(const fs::path& path, bool enforce_limit, std::uint64_t max_bytes) {
  auto bytes = read_file_bytes_checked(path, enforce_limit, max_bytes);
  if (!bytes) return bytes;
  if (auto text = core::checked_utf8(*bytes); !text) return std::unexpected(SafeFileError::not_text_file(text.error()));
  return bytes;
}

SafeFileResult<SafeFileText> read_file_text_for_replace(const fs::path& path, std::uint64_t max_bytes) {
  auto opened = open_file_checked(path, true, max_bytes);
  if (!opened) return std::unexpected(opened.error());
  auto bytes = read_opened_file(*opened);
  if (!bytes) return std::unexpected(SafeFileError::from_system(bytes.error()));
  if (auto text = core::checked_utf8(*bytes); !text) return std::unexpected(SafeFileError::not_text_file(text.error()));
  return SafeFileText{std::move(*bytes), opened->metadata()};
}

SafeFileResult<SafeOpenedFile> open_file_for_write_checked(const fs::path& path, SafeWriteMode mode) {
  using Kind = SafeFileError::Kind;
  core::runtime::check_file_io_allowed("a checked file open");
  auto final_path = normalize_safe_path(path);
  if (!final_path) return std::unexpected(final_path.error());
  const std::optional<struct stat> before = safe_file::existing_entry(*final_path);
  if (before) {
    if (S_ISLNK(before->st_mode)) return std::unexpected(SafeFileError::of(Kind::symlink_not_allowed));
    if (!S_ISREG(before->st_mode)) return std::unexpected(SafeFileError::of(Kind::not_regular_file));
  }
  int flags = O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
  switch (mode) {
    case SafeWriteMode::create_or_truncate: flags |= O_CREAT | O_TRUNC; break;
    case SafeWriteMode::create_new:
      if (before) return std::unexpected(SafeFileError::invalid_path("file already exists (CreateNew)"));
      flags |= O_CREAT | O_EXCL;
      break;
    case SafeWriteMode::existing_only:
      if (!before) return std::unexpected(SafeFileError::of(Kind::not_found));
      break;
  }
  const int fd = ::open(final_path->c_str(), flags, 0666);
  if (fd < 0) {
    if (errno == ELOOP) return std::unexpected(SafeFileError::of(Kind::symlink_not_allowed));
    return std::unexpected(safe_file::last_error());
  }
  SafeOpenedFile opened(fd, {}, *final_path);
  struct stat held {};
  if (::fstat(fd, &held) != 0) return std::unexpected(safe_file::last_error());
  if (!S_ISREG(held.st_mode)) return std::unexpected(SafeFileError::of(Kind::not_regular_file));
  const int status = ::fcntl(fd, F_GETFL);
  if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) return std::unexpected(safe_file::last_error());
  if (before) {
    safe_file::run_recheck_hook(*final_path);
    auto after = safe_file::link_metadata(*final_path);
    if (!after) return std::unexpected(after.error());
    if (S_ISLNK(after->st_mode)) return std::unexpected(SafeFileError::of(Kind::symlink_not_allowed));
    if (!safe_file::metadata_of(held).same_identity(safe_file::metadata_of(*after))) {
      return std::unexpected(SafeFileError::of(Kind::identity_changed));
    }
  }
  opened.metadata_ = safe_file::metadata_of(held);
  return opened;
}

SafeFileResult<fs::path> write_file_checked(const fs::path& path, std::string_view bytes,
                                            const std::optional<SafeFileMetadata>& expected_identity) {
  using Kind = SafeFileError::Kind;
  core::runtime::check_file_io_allowed("a checked file write");
  auto final_path = normalize_safe_path(path);
  if (!final_path) return std::unexpected(final_path.error());
  const std::optional<struct stat> before = safe_file::existing_entry(*final_path);
  if (before) {
    if (S_ISLNK(before->st_mode)) return std::unexpected(SafeFileError::of(Kind::symlink_not_allowed));
    if (!S_ISREG(before->st_mode)) return std::unexpected(SafeFileError::of(Kind::not_regular_file));
  }
  if (expected_identity && !(before && safe_file::metadata_of(*before).same_identity(*expected_identity))) {
    return std::unexpected(SafeFileError::of(Kind::identity_changed));
  }
  const std::string stem = safe_file::staging_stem(*final_path);
  core::remove_stale_temp_files(final_path->parent_path(), stem);
  auto staged = core::stage_file(*final_path, bytes, stem);
  if (!staged) return std::unexpected(SafeFileError::io_text(staged.error().system_text));
  // The new file keeps the old one's permissions; a new one stays owner-only.
  if (before && ::chmod(staged->temp_path().c_str(), before->st_mode & 07777) != 0) return std::unexpected(safe_file::last_error());
  if (before) {
    safe_file::run_recheck_hook(*final_path);
    const std::optional<struct stat> now = safe_file::existing_entry(*final_path);
    if (!now) return std::unexpected(SafeFileError::of(Kind::identity_changed));
    if (S_ISLNK(now->st_mode)) return std::unexpected(SafeFileError::of(Kind::symlink_not_allowed));
    if (!safe_file::metadata_of(*before).same_identity(safe_file::metadata_of(*now))) {
      return std::unexpected(SafeFileError::of(Kind::identity_changed));
    }
  }
  if (auto committed = std::move(*staged).commit_replace(); !committed) {
    return std::unexpected(SafeFileError::io_text(committed.error().system_text));
  }
  return final_path;
}

SafeFileResult<fs::path> delete_file_checked(const fs::path& path) {
  using Kind = SafeFileError::Kind;
  core::runtime::check_file_io_allowed("a checked file delete");
  auto final_path = normalize_safe_path(path);
  if (!final_path) return std::unexpected(final_path.error());
  auto entry = safe_file::link_metadata(*final_path);
  if (!entry) return std::unexpected(entry.error());
  if (S_ISLNK(entry->st_mode)) return std::unexpected(SafeFileError::of(Kind::symlink_not_allowed));
  if (S_ISDIR(entry->st_mode)) return std::unexpected(SafeFileError::of(Kind::not_regular_file));
  if (::unlink(final_path->c_str()) != 0) return std::unexpected(safe_file::last_error());
  return final_path;
}

}  // namespace orvane::agent
