/*
 * Collects the process's log output in an unnamed temporary file that a test reads back by
 * position. The logger writes through the stdio stream, while reads use the descriptor beneath it.
 */
#include "captured_log.h"

#include <unistd.h>

#include <cstdio>
#include <memory>

#include "core/clock.h"
#include "log/installed_logger.h"
#include "log/level_filter.h"
#include "log/logger.h"

namespace orvane::test {

namespace {
std::FILE* log_file = nullptr;
}

CapturedLog::CapturedLog() {
  log_file = std::tmpfile();
  fd_ = fileno(log_file);
  auto filter = log::LevelFilter::parse("debug");
  (void)log::install_logger(
      std::make_unique<log::Logger>(*filter, log::ConsoleOutput{log_file, false}, nullptr, core::system_clock()));
}

CapturedLog& CapturedLog::instance() {
  static CapturedLog captured;
  return captured;
}

std::size_t CapturedLog::mark() const {
  // Lines still in the stdio buffer are not in the file yet, so the end would come out too low.
  std::fflush(log_file);
  return static_cast<std::size_t>(lseek(fd_, 0, SEEK_END));
}

std::string CapturedLog::since(std::size_t mark) const {
  const std::size_t end = this->mark();
  std::string text(end > mark ? end - mark : 0, '\0');
  // pread leaves the file offset shared with the logger's stream where it is.
  const ssize_t got = pread(fd_, text.data(), text.size(), static_cast<off_t>(mark));
  text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return text;
}

}  // namespace orvane::test
