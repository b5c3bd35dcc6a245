/*
 * Works through the home from a queue of folders, spending one budget of directory entries over
 * the whole walk and sorting what it meets into files to hide and folders it could not afford.
 * Each folder is listed before its entries are judged, so one too large for the remaining budget
 * is handed back whole, not half looked at.
 */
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

// A small file's bytes (`size` of them at most, one read), without following
// a link or waiting on a pipe.
std::string bytes_of(const fs::path& path, std::size_t size) {
  // The caller's lstat looked at the name earlier, and it may have become a link or a pipe since:
  // O_NOFOLLOW then fails the open, and O_NONBLOCK keeps it from hanging.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text(size, '\0');
  const ssize_t n = ::read(fd, text.data(), text.size());
  ::close(fd);
  text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return text;
}

bool hidden_by_content_or_name(const fs::path& path, const struct stat& info) {
  // The link count and the name settle a file without opening it.
  if (info.st_nlink > 1 || core::is_env_file_name(path.filename().string())) return true;
  const auto size = static_cast<std::size_t>(info.st_size);
  // A file of 16384 bytes is still read, one of 16385 is not.
  return size > 0 && size <= kKeyScanFileBytes && core::holds_private_key_block(bytes_of(path, size));
}

}  // namespace

HomeScan scan_visible_home(const fs::path& home, const std::vector<fs::path>& skipped, std::size_t limit) {
  HomeScan scan;
  std::deque<fs::path> folders{home};
  std::size_t budget = limit;
  while (!folders.empty()) {
    const fs::path folder = std::move(folders.front());
    folders.pop_front();
    std::vector<fs::path> entries;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
      entries.push_back(entry->path());
    }
    // With a limit of 20000, a home of 30 entries leaves 19970, so a next folder of 19971 ends the
    // walk.
    if (entries.size() > budget) {
      // Past the limit nothing is known of what these hold.
      scan.dirs.push_back(folder);
      scan.dirs.insert(scan.dirs.end(), folders.begin(), folders.end());
      break;
    }
    budget -= entries.size();
    for (const fs::path& path : entries) {
      // Passed over before it can be queued, so nothing below it is visited, though it has already
      // counted against the budget.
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
