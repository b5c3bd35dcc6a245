#pragma once
// Sets up the process-wide logging facility, once, on the main thread, as the
// first act after the process entry:
//
//   const bool to_file = log::init_logging(enable_logging);
//   log::info(kTarget, to_file ? "[Logging] File logging enabled" : "[Logging] Console-only logging enabled");
//
// Filter: the directives in ORVANE_LOG (see level_filter.h), "info" when unset
// or unparsable. Console: standard output, coloured unless NO_COLOR is set to
// a non-empty value. File (when enabled): "logs/orvane.<UTC date>.log" under
// the configuration directory, written through a queue of 128000 lines.
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/clock.h"
#include "core/result.h"
#include "log/logger.h"

namespace orvane::log {

// What the facility takes from its surroundings; tests replace parts.
struct LoggingSetup {
  bool file_logging = true;
  std::function<Result<std::filesystem::path>()> config_dir;        // default: core::app_config_dir
  std::function<std::optional<std::string>(const char* name)> env;  // default: the process environment
  const core::Clock* clock = nullptr;                               // default: core::system_clock()
  std::FILE* console = stdout;
  std::size_t queue_capacity = kLogQueueCapacity;
};

// The folder of the daily files: "logs" under the configuration directory,
// else under the current directory, else under ".".
std::filesystem::path log_folder(const std::function<Result<std::filesystem::path>()>& config_dir);

// Builds the facility without installing it. Fails only when the daily file
// cannot be opened or the writer thread cannot be started.
Result<std::unique_ptr<Logger>> build_logger(const LoggingSetup& setup);

// Builds and installs the facility process-wide and returns `file_logging`.
// Stops the process with a message on standard error when that fails or a
// facility is installed already.
bool init_logging(bool file_logging);
bool init_logging(const LoggingSetup& setup);

// Waits until the installed facility's file has every line logged so far.
void flush_logging();

}  // namespace orvane::log
