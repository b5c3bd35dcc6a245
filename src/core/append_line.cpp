/*
 * Appends a line durably by inspecting the file's last byte, writing at the end, syncing, and
 * truncating to the old size on failure.
 */
#include "core/append_line.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "core/atomic_file.h"
#include "core/system_error.h"
#include "core/write_fd.h"

namespace orvane::core {

Result<void> append_whole_line(const std::filesystem::path& path, std::string_view line) {
  const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return fail(system_error_text(errno));
  struct stat info {};
  // Starts as a line feed so that an empty file, where nothing is read, gets no blank first line.
  char last = '\n';
  if (::fchmod(fd, 0600) != 0 || ::fstat(fd, &info) != 0 ||
      (info.st_size > 0 && ::pread(fd, &last, 1, info.st_size - 1) != 1)) {
    const int error = errno != 0 ? errno : EIO;
    ::close(fd);
    return fail(system_error_text(error));
  }
  std::string bytes;
  if (last != '\n') bytes += '\n';
  bytes += line;
  int failure = write_fd_bytes(fd, bytes);
  if (failure == 0 && ::fdatasync(fd) != 0) failure = errno;
  if (failure != 0) {
    (void)::ftruncate(fd, info.st_size);
    ::close(fd);
    return fail(system_error_text(failure));
  }
  if (::close(fd) != 0) return fail(system_error_text(errno));
  // An empty file may have just been created, so its folder entry needs syncing too.
  if (info.st_size == 0) sync_parent_dir(path);
  return {};
}

}  // namespace orvane::core
