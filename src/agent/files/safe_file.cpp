#include "agent/files/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <utility>

#include <fmt/format.h>

#include "core/read_file.h"
#include "core/runtime/file_io_check.h"
#include "core/system_error.h"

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

}  // namespace safe_file

SafeFileError SafeFileError::invalid_path(std::string message) {
  SafeFileError error;
  error.kind = Kind::invalid_path;
  error.message = std::move(message);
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
    case Kind::io: break;
  }
  return "io error: " + core::system_error_text(error.io_error);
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

SafeFileResult<std::string> read_opened_file(const SafeOpenedFile& file) {
  auto bytes = core::read_fd_bytes(file.fd());
  if (!bytes) return std::unexpected(SafeFileError::from_system(bytes.error()));
  return std::move(*bytes);
}

}  // namespace orvane::agent
