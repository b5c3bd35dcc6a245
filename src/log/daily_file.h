#pragma once
// A log file per UTC day, "<prefix>.<YYYY-MM-DD>.<suffix>" in one folder,
// opened for appending (a second start on the same day continues the file).
// Old files are kept. A day's file grows to at most its size cap, so that
// nothing logged in a loop (a hostile page, a stuck peer) can fill the disk:
// past it, lines are dropped until the next day. Used from the writer thread only.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "core/clock.h"
#include "core/result.h"
#include "log/line_sink.h"

namespace orvane::log {

inline constexpr std::uint64_t kMaxDailyFileBytes = 64ull * 1024 * 1024;

class DailyFile : public LineSink {
 public:
  // Opens today's file, creating the folder when it is missing.
  static Result<std::unique_ptr<DailyFile>> open(std::filesystem::path folder, std::string prefix, std::string suffix,
                                                 const core::Clock& clock,
                                                 std::uint64_t max_bytes = kMaxDailyFileBytes);
  ~DailyFile() override;
  DailyFile(const DailyFile&) = delete;
  DailyFile& operator=(const DailyFile&) = delete;

  // Moves to the new day's file first once a UTC day boundary has passed. If
  // that file cannot be opened, the reason goes to standard error and the
  // line goes to the old file; the next day boundary tries again. The line
  // that would pass the size cap is replaced by one note saying so.
  void write_line(std::string_view line) override;

  const std::filesystem::path& current_path() const { return path_; }

 private:
  DailyFile(std::filesystem::path folder, std::string prefix, std::string suffix, const core::Clock& clock,
            std::uint64_t max_bytes);
  Result<void> open_for(std::chrono::system_clock::time_point now);
  void append(std::string_view bytes);

  std::filesystem::path folder_;
  std::string prefix_;
  std::string suffix_;
  const core::Clock& clock_;
  int fd_ = -1;
  std::filesystem::path path_;
  std::chrono::system_clock::time_point next_day_start_;
  const std::uint64_t max_bytes_;
  std::uint64_t size_ = 0;  // of the current file, counting what an earlier start wrote
  bool capped_ = false;     // the cap's note is written; lines are dropped
};

}  // namespace orvane::log
