#include "memory/storage/file_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>

#include "core/read_file.h"
#include "core/system_error.h"
#include "core/text.h"

namespace orvane::memory {

namespace {

UtcTime from_statx(const struct statx_timestamp& stamp) {
  return UtcTime(std::chrono::duration_cast<UtcTime::duration>(std::chrono::seconds(stamp.tv_sec) +
                                                               std::chrono::nanoseconds(stamp.tv_nsec)));
}

// A rewrite replaces the file with a new one, which the system gives a new
// birth time; the note's creation time rides along in this attribute, as the
// file system of the app's home platform keeps it for a replaced name.
constexpr const char* kCreatedAttribute = "user.orvane.created_ns";

std::optional<UtcTime> recorded_creation_time(const std::filesystem::path& path) {
  char value[32];
  const ssize_t size = ::getxattr(path.c_str(), kCreatedAttribute, value, sizeof value);
  if (size <= 0) return std::nullopt;
  std::int64_t nanoseconds = 0;
  const auto [end, error] = std::from_chars(value, value + size, nanoseconds);
  if (error != std::errc() || end != value + size) return std::nullopt;
  return UtcTime(std::chrono::duration_cast<UtcTime::duration>(std::chrono::nanoseconds(nanoseconds)));
}

}  // namespace

Result<std::string> read_text_file(const std::filesystem::path& path) {
  // Opened without waiting, so a FIFO or device named like a note is refused
  // instead of blocking the reader for good.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail(core::system_error_text(errno));
  struct stat info {};
  const int failure = ::fstat(fd, &info) == 0 ? 0 : errno;
  if (failure != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return fail(failure != 0 ? core::system_error_text(failure) : std::string("not a regular file"));
  }
  auto bytes = core::read_fd_bytes(fd);
  ::close(fd);
  if (!bytes) return fail(core::system_error_text(bytes.error()));
  if (!core::checked_utf8(*bytes)) return fail("stream did not contain valid UTF-8");
  return std::move(*bytes);
}

std::optional<FileTimes> file_times(const std::filesystem::path& path) {
  struct statx info {};
  if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_MTIME | STATX_CTIME, &info) != 0) return std::nullopt;
  const UtcTime modified = from_statx(info.stx_mtime);
  const UtcTime born = (info.stx_mask & STATX_BTIME) ? from_statx(info.stx_btime) : from_statx(info.stx_ctime);
  return FileTimes{recorded_creation_time(path).value_or(born), modified};
}

void carry_creation_time(const std::filesystem::path& from, const std::filesystem::path& to) {
  const auto times = file_times(from);
  if (!times) return;
  const std::string value = std::to_string(
      std::chrono::duration_cast<std::chrono::nanoseconds>(times->created.time_since_epoch()).count());
  // A file system without user attributes keeps the birth time of the new file.
  (void)::setxattr(to.c_str(), kCreatedAttribute, value.data(), value.size(), 0);
}

UtcTime utc_now() { return std::chrono::system_clock::now(); }

bool path_exists(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::status(path, error));
}

}  // namespace orvane::memory
