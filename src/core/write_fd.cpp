#include "core/write_fd.h"

#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "core/runtime/file_io_check.h"

namespace orvane::core {

int write_fd_bytes(int fd, std::string_view bytes) {
  runtime::check_file_io_allowed("a file write");
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

}  // namespace orvane::core
