/*
 * Assembles the logger from the environment and the overrides in the setup, installs it, and ties
 * it to process exit and the thread rule reports. build_logger returns its failures as results,
 * while init_logging ends the process on them. Installation has to come first there, because the
 * exit handler and the report hook both go through the installed logger.
 */
#include "log/logging_setup.h"

#include <cstdlib>
#include <system_error>

#include "core/config_dir.h"
#include "core/runtime/rule_breaks.h"
#include "log/daily_file.h"
#include "log/installed_logger.h"
#include "log/log.h"

namespace orvane::log {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> process_env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

[[noreturn]] void stop_process(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  std::exit(1);
}

}  // namespace

fs::path log_folder(const std::function<Result<fs::path>()>& config_dir) {
  if (auto dir = config_dir()) return *dir / "logs";
  // The error_code overload keeps a missing working directory from throwing; "./logs" is then the
  // last resort.
  std::error_code error;
  fs::path current = fs::current_path(error);
  if (error || current.empty()) current = ".";
  return current / "logs";
}

Result<std::unique_ptr<Logger>> build_logger(const LoggingSetup& setup) {
  const auto env = setup.env ? setup.env : process_env;
  // The logger keeps a reference to this clock, so a clock passed in the setup must outlive it.
  const core::Clock& clock = setup.clock != nullptr ? *setup.clock : core::system_clock();

  const std::optional<std::string> directives = env(kLogFilterEnv);
  LevelFilter filter = LevelFilter::from_env_value(directives ? directives->c_str() : nullptr);
  const std::optional<std::string> no_color = env("NO_COLOR");
  const ConsoleOutput console{setup.console, !no_color || no_color->empty()};

  std::unique_ptr<QueuedWriter> file;
  if (setup.file_logging) {
    const fs::path folder = log_folder(setup.config_dir ? setup.config_dir : [] { return core::app_config_dir(); });
    std::error_code ignored;  // a folder that cannot be made shows when the file is opened
    fs::create_directories(folder, ignored);
    auto daily = DailyFile::open(folder, "orvane", "log", clock);
    if (!daily) return fail("Failed to initialize rolling file appender: " + daily.error());
    // A refused thread is reported by an exception, which becomes a failed result here like the
    // other errors.
    try {
      file = std::make_unique<QueuedWriter>(std::move(*daily), setup.queue_capacity);
    } catch (const std::system_error& error) {
      return fail(std::string("Failed to start the log writer thread: ") + error.what());
    }
  }
  return std::make_unique<Logger>(std::move(filter), console, std::move(file), clock);
}

bool init_logging(bool file_logging) {
  LoggingSetup setup;
  setup.file_logging = file_logging;
  return init_logging(setup);
}

bool init_logging(const LoggingSetup& setup) {
  auto logger = build_logger(setup);
  if (!logger) stop_process(logger.error());
  // The exit handler below dereferences installed_logger(), so it may be registered only once
  // installing has succeeded.
  if (auto installed = install_logger(std::move(*logger)); !installed) stop_process(installed.error());
  // At exit, the lines still queued reach the file before the process ends.
  std::atexit([] { installed_logger()->close_file(); });
  core::runtime::set_thread_rule_log([](std::string_view report) {
    error("orvane_desktop_lib::thread_rules", "[ThreadRules] {}", report);
  });
  // Reached only when the whole setup succeeded, so true also means that the daily file was
  // opened.
  return setup.file_logging;
}

void flush_logging() {
  // Does nothing before installation, and Logger::flush does nothing without a file.
  if (Logger* logger = installed_logger()) logger->flush();
}

}  // namespace orvane::log
