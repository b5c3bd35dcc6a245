#pragma once
// A complete logging facility: the level filter, the console output and,
// optionally, the queued daily file. Lines are formatted on the calling
// thread; the console is written there too, the file by the writer thread.
#include <cstdio>
#include <memory>
#include <mutex>
#include <string_view>

#include "core/clock.h"
#include "log/level_filter.h"
#include "log/log.h"
#include "log/queued_writer.h"

namespace orvane::log {

struct ConsoleOutput {
  std::FILE* stream;
  bool colour;
};

class Logger {
 public:
  // `file` may be null (console only).
  Logger(LevelFilter filter, ConsoleOutput console, std::unique_ptr<QueuedWriter> file, const core::Clock& clock);

  bool enabled(Level level, std::string_view target) const { return filter_.allows(level, target); }
  void write(Level level, std::string_view target, std::string_view message);
  // Waits until the file has every line written so far.
  void flush();
  // Writes the queued lines and stops the file output; the console goes on.
  void close_file();

  bool has_file() const { return file_ != nullptr; }

 private:
  LevelFilter filter_;
  ConsoleOutput console_;
  std::mutex console_mutex_;
  std::unique_ptr<QueuedWriter> file_;
  const core::Clock& clock_;
};

}  // namespace orvane::log
