/*
 * Formats each line it is given for the console and again for the optional file queue, without
 * applying the filter itself.
 */
#include "log/logger.h"

#include "log/line_format.h"

namespace orvane::log {

Logger::Logger(LevelFilter filter, ConsoleOutput console, std::unique_ptr<QueuedWriter> file, const core::Clock& clock)
    : filter_(std::move(filter)), console_(console), file_(std::move(file)), clock_(clock) {}

void Logger::write(Level level, std::string_view target, std::string_view message) {
  // One clock reading serves both outputs, so their time stamps agree.
  const auto now = clock_.now_utc();
  {
    const std::string line = format_line(now, level, target, message, console_.colour);
    std::lock_guard lock(console_mutex_);
    std::fwrite(line.data(), 1, line.size(), console_.stream);
    std::fflush(console_.stream);
  }
  // A full or closed queue drops the line here, although the console already has it.
  if (file_) file_->push(format_line(now, level, target, message, false));
}

void Logger::flush() {
  if (file_) file_->flush();
}

void Logger::close_file() {
  if (file_) file_->close();
}

}  // namespace orvane::log
