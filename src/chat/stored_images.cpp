#include "chat/stored_images.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "core/read_file.h"

namespace orvane::chat {

namespace stored_images {

namespace fs = std::filesystem;

// The stored path relative to the folder, or none when it leads outside it.
std::optional<fs::path> inside_folder(const fs::path& config_dir, std::string_view stored_path) {
  if (stored_path.empty()) return std::nullopt;
  fs::path path(stored_path);
  if (path.is_absolute()) {
    path = path.lexically_normal().lexically_relative(config_dir.lexically_normal());
    if (path.empty()) return std::nullopt;
  }
  path = path.lexically_normal();
  if (path.empty() || path.is_absolute() || *path.begin() == "..") return std::nullopt;
  return path;
}

// A descriptor of the regular file, or -1. RESOLVE_BENEATH refuses a way out
// of the folder the lexical check missed; RESOLVE_NO_SYMLINKS any link on the way.
int open_beneath(const fs::path& config_dir, std::string_view stored_path) {
  const auto relative = inside_folder(config_dir, stored_path);
  if (!relative) return -1;
  const int dir = ::open(config_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return -1;
  open_how how{};
  how.flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  const int fd = static_cast<int>(::syscall(SYS_openat2, dir, relative->c_str(), &how, sizeof how));
  ::close(dir);
  if (fd < 0) return -1;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace stored_images

std::optional<std::string> read_stored_image(const std::filesystem::path& config_dir, std::string_view stored_path) {
  const int fd = stored_images::open_beneath(config_dir, stored_path);
  if (fd < 0) return std::nullopt;
  auto bytes = core::read_fd_bytes(fd);
  ::close(fd);
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

bool stored_image_exists(const std::filesystem::path& config_dir, std::string_view stored_path) {
  const int fd = stored_images::open_beneath(config_dir, stored_path);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

}  // namespace orvane::chat
