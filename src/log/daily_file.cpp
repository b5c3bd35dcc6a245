/*
 * Appends log lines to one file per UTC date and stops at a byte limit. Opening picks the file by
 * date and records the next midnight; each write first compares the clock with that boundary, then
 * the limit, and only then appends. The descriptor, size and capped flag describe the current file
 * and change together when a new one opens.
 */
#include "log/daily_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "core/system_error.h"
#include "core/time_format.h"

namespace orvane::log {

namespace fs = std::filesystem;

namespace {

Result<int> open_append(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return fail(core::system_error_text(errno));
  return fd;
}

std::chrono::system_clock::time_point next_utc_midnight(std::chrono::system_clock::time_point now) {
  // Strictly after `now`: both 00:00 and 23:59 on the 5th give 00:00 on the 6th.
  return std::chrono::floor<std::chrono::days>(now) + std::chrono::days(1);
}

}  // namespace

DailyFile::DailyFile(fs::path folder, std::string prefix, std::string suffix, const core::Clock& clock,
                     std::uint64_t max_bytes)
    : folder_(std::move(folder)),
      prefix_(std::move(prefix)),
      suffix_(std::move(suffix)),
      clock_(clock),
      max_bytes_(max_bytes) {}

DailyFile::~DailyFile() {
  if (fd_ >= 0) ::close(fd_);
}

Result<std::unique_ptr<DailyFile>> DailyFile::open(fs::path folder, std::string prefix, std::string suffix,
                                                   const core::Clock& clock, std::uint64_t max_bytes) {
  std::unique_ptr<DailyFile> file(
      new DailyFile(std::move(folder), std::move(prefix), std::move(suffix), clock, max_bytes));
  // One clock reading serves both the file name and the boundary, so they can't fall on different
  // days.
  const auto now = clock.now_utc();
  if (auto opened = file->open_for(now); !opened) return fail(opened.error());
  file->next_day_start_ = next_utc_midnight(now);
  return file;
}

// Opens the file of `now`'s UTC date in place of the current one. When it
// cannot be opened the folder is created again (it may have been removed)
// and the file tried once more.
Result<void> DailyFile::open_for(std::chrono::system_clock::time_point now) {
  const fs::path path = folder_ / (prefix_ + "." + core::format_utc_date(now) + "." + suffix_);
  Result<int> fd = open_append(path);
  if (!fd) {
    std::error_code ignored;
    fs::create_directories(folder_, ignored);
    fd = open_append(path);
  }
  if (!fd) return fail(fd.error());
  struct stat status {};
  const std::uint64_t size = ::fstat(*fd, &status) == 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
  // Closed only once the new file is open, so a failed open leaves the old descriptor, size and
  // cap in force.
  if (fd_ >= 0) ::close(fd_);
  fd_ = *fd;
  path_ = path;
  size_ = size;
  capped_ = false;
  return {};
}

void DailyFile::write_line(std::string_view line) {
  const auto now = clock_.now_utc();
  if (now >= next_day_start_) {
    if (auto opened = open_for(now); !opened)
      std::fprintf(stderr, "Couldn't create writer for logs: %s\n", opened.error().c_str());
    // Advanced even after a failure; otherwise each later line would retry the open and print the
    // error again.
    next_day_start_ = next_utc_midnight(now);
  }
  if (capped_) return;
  // With a limit of 100 and 90 bytes used, a 10-byte line fits and an 11-byte one triggers the
  // note. Shorter lines after that are dropped too.
  if (size_ + line.size() > max_bytes_) {
    capped_ = true;
    append("[Logging] Today's log file reached its size limit; further lines are dropped until the next UTC day\n");
    return;
  }
  append(line);
}

void DailyFile::append(std::string_view line) {
  size_ += line.size();
  while (!line.empty()) {
    const ssize_t written = ::write(fd_, line.data(), line.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return;  // nowhere to report a failing log file but the log itself
    }
    // write() may accept only part of the bytes; the loop goes on with the remainder.
    line.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace orvane::log
