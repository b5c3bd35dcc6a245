#include "total_recall/day_files.h"

#include <fcntl.h>
#include <unistd.h>

#include "core/read_file.h"
#include "core/system_error.h"

namespace orvane::total_recall {

namespace fs = std::filesystem;

Result<std::vector<fs::path>> list_event_day_files(const fs::path& events_dir) {
  std::vector<fs::path> files;
  std::error_code error;
  if (!fs::exists(fs::status(events_dir, error))) return files;
  fs::directory_iterator entries(events_dir, error);
  if (error) return fail(core::system_error_text(error));
  for (const fs::directory_iterator end; entries != end; entries.increment(error)) {
    if (entries->path().extension() == ".jsonl") files.push_back(entries->path());
  }
  if (error) return fail(core::system_error_text(error));
  return files;
}

Result<std::string> read_day_file_text(const fs::path& path, std::uint64_t offset) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(core::system_error_text(errno));
  if (offset != 0 && ::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) {
    const int error = errno;
    ::close(fd);
    return fail(core::system_error_text(error));
  }
  auto bytes = core::read_fd_bytes(fd);
  ::close(fd);
  if (!bytes) return fail(core::system_error_text(bytes.error()));
  return std::move(*bytes);
}

}  // namespace orvane::total_recall
