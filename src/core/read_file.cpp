/*
 * Reads until the system reports the end, so no size is needed beforehand; an empty file gives an
 * empty string.
 */
#include "core/read_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "core/runtime/file_io_check.h"

namespace orvane::core {

std::expected<std::string, std::error_code> read_fd_bytes(int fd) {
  runtime::check_file_io_allowed("a file read");
  std::string bytes;
  char buffer[64 * 1024];
  while (true) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      // A signal interrupted the read before any byte arrived, so it is simply repeated.
      if (errno == EINTR) continue;
      return std::unexpected(std::error_code(errno, std::system_category()));
    }
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return bytes;
}

std::expected<std::string, std::error_code> read_file_bytes(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(std::error_code(errno, std::system_category()));
  // The result already holds any error code, so the close that follows cannot overwrite it.
  auto bytes = read_fd_bytes(fd);
  ::close(fd);
  return bytes;
}

}  // namespace orvane::core
