#include "sandbox/home_scan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <string>
#include <system_error>

#include "core/credential_files.h"

namespace orvane::sandbox {

namespace {

namespace fs = std::filesystem;

// Up to kKeyScanFileBytes of a file, without following a link or waiting on a pipe.
std::string head_of(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text(kKeyScanFileBytes, '\0');
  std::size_t filled = 0;
  while (filled < text.size()) {
    const ssize_t n = ::read(fd, text.data() + filled, text.size() - filled);
    if (n <= 0) break;
    filled += static_cast<std::size_t>(n);
  }
  ::close(fd);
  text.resize(filled);
  return text;
}

bool hidden_by_content_or_name(const fs::path& path, const struct stat& info) {
  if (info.st_nlink > 1 || core::is_env_file_name(path.filename().string())) return true;
  return info.st_size > 0 && static_cast<std::size_t>(info.st_size) <= kKeyScanFileBytes &&
         core::holds_private_key_block(head_of(path));
}

}  // namespace

HomeScan scan_visible_home(const fs::path& home, const std::vector<fs::path>& skipped) {
  HomeScan scan;
  std::deque<fs::path> folders{home};
  std::size_t budget = kHomeScanEntryLimit;
  while (!folders.empty()) {
    const fs::path folder = std::move(folders.front());
    folders.pop_front();
    std::vector<fs::path> entries;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
      entries.push_back(entry->path());
    }
    if (entries.size() > budget) {
      // Past the limit nothing is known of what these hold.
      scan.dirs.push_back(folder);
      scan.dirs.insert(scan.dirs.end(), folders.begin(), folders.end());
      break;
    }
    budget -= entries.size();
    for (const fs::path& path : entries) {
      if (std::find(skipped.begin(), skipped.end(), path) != skipped.end()) continue;
      struct stat info {};
      if (::lstat(path.c_str(), &info) != 0) continue;
      if (S_ISDIR(info.st_mode)) {
        folders.push_back(path);
      } else if (S_ISREG(info.st_mode) && hidden_by_content_or_name(path, info)) {
        scan.files.push_back(path);
      }
    }
  }
  return scan;
}

}  // namespace orvane::sandbox
