/*
 * Builds loggers from a LoggingSetup whose folder, environment, clock and console are all replaced
 * by the fixture, then reads back what reached the console and the daily file. File lines are read
 * after flush(), because a separate writer puts them out later than write(). The last test
 * installs a logger for the whole process, which can't be done twice, so it skips itself when one
 * is already there.
 */
#include "log/logging_setup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>

#include "log/installed_logger.h"
#include "support/files.h"
#include "support/temp_dir.h"
#include "support/scoped_time_zone.h"

namespace orvane::log {
namespace {

using test::read_file;

namespace fs = std::filesystem;
using namespace std::chrono;

constexpr const char* kTarget = "orvane_desktop_lib::logging";

// Flushing first puts buffered output into the file, and rewinding makes the read start at its
// beginning. The stream has to allow both reading and writing, as one from tmpfile does.
std::string read_stream(std::FILE* stream) {
  std::fflush(stream);
  std::rewind(stream);
  std::string text;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, stream)) text.append(buffer, n);
  return text;
}

class LoggingSetupTest : public ::testing::Test {
 protected:
  // The folder callback uses the fixture through this, so the setup mustn't be called upon after
  // the test has ended. The environment callback keeps its own copy of the map and returns nothing
  // for a name that isn't in it, which stands for an unset variable.
  LoggingSetup setup_with(std::map<std::string, std::string> env) {
    LoggingSetup setup;
    setup.config_dir = [this]() -> Result<fs::path> {
      // Counted so that a test can show the folder was never asked for.
      ++config_dir_calls;
      return temp / "Orvane";
    };
    setup.env = [env = std::move(env)](const char* name) -> std::optional<std::string> {
      if (auto it = env.find(name); it != env.end()) return it->second;
      return std::nullopt;
    };
    setup.clock = &clock;
    setup.console = console;
    return setup;
  }

  // Runs after the test body, when the loggers held there are gone and no longer write to the
  // console.
  void TearDown() override { std::fclose(console); }

  // With the local zone at UTC, the timestamp in a line and the day in the file name agree.
  test::ScopedTimeZone zone{"UTC0"};
  test::TempDir temp;
  core::ManualClock clock{sys_days(year(2026) / December / 16) + hours(23) + minutes(59) + seconds(59)};
  std::FILE* console = std::tmpfile();
  int config_dir_calls = 0;
};

TEST_F(LoggingSetupTest, FileLoggingWritesTodaysUtcFileUnderLogs) {
  // Colour is switched off so that the console text can equal the file's text exactly.
  auto logger = build_logger(setup_with({{"NO_COLOR", "1"}}));
  ASSERT_TRUE(logger) << logger.error();
  (*logger)->write(Level::info, kTarget, "[Logging] File logging enabled");
  (*logger)->flush();

  const std::string line =
      "2026-12-16 23:59:59.000  INFO orvane_desktop_lib::logging: [Logging] File logging enabled\n";
  EXPECT_EQ(read_file(temp / "Orvane" / "logs" / "orvane.2026-12-16.log"), line);
  EXPECT_EQ(read_stream(console), line);
}

TEST_F(LoggingSetupTest, ConsoleOnlyTouchesNoFolder) {
  auto logger = build_logger([&] {
    LoggingSetup setup = setup_with({});
    setup.file_logging = false;
    return setup;
  }());
  ASSERT_TRUE(logger);
  EXPECT_FALSE((*logger)->has_file());
  (*logger)->write(Level::info, kTarget, "[Logging] Console-only logging enabled");
  EXPECT_EQ(config_dir_calls, 0);
  EXPECT_FALSE(fs::exists(temp / "Orvane"));
  // No flush() comes before this, so the test relies on write() putting out the console line
  // itself.
  EXPECT_NE(read_stream(console).find("[Logging] Console-only logging enabled"), std::string::npos);
}

TEST_F(LoggingSetupTest, ContinuesInANewFileAfterMidnightUtcAndAppendsOnRestart) {
  {
    auto logger = build_logger(setup_with({}));
    ASSERT_TRUE(logger);
    (*logger)->write(Level::info, kTarget, "late");
    (*logger)->flush();  // the writer picks the file by the time it writes
    // From 23:59:59 to 00:00:01 on the 17th.
    clock.advance(seconds(2));
    (*logger)->write(Level::info, kTarget, "early");
    (*logger)->flush();
  }
  // The first logger has gone and the clock still stands on the 17th, so the new one must add to
  // that day's file and not replace it.
  auto restarted = build_logger(setup_with({}));
  ASSERT_TRUE(restarted);
  (*restarted)->write(Level::warn, kTarget, "again");
  (*restarted)->flush();

  const fs::path logs = temp / "Orvane" / "logs";
  EXPECT_EQ(read_file(logs / "orvane.2026-12-16.log"),
            "2026-12-16 23:59:59.000  INFO " + std::string(kTarget) + ": late\n");
  EXPECT_EQ(read_file(logs / "orvane.2026-12-17.log"), "2026-12-17 00:00:01.000  INFO " + std::string(kTarget) +
                                                           ": early\n" + "2026-12-17 00:00:01.000  WARN " +
                                                           std::string(kTarget) + ": again\n");
}

TEST_F(LoggingSetupTest, NoColorMustBeNonEmptyToSwitchColourOff) {
  struct Case {
    std::map<std::string, std::string> env;
    bool coloured;
  };
  const std::vector<Case> cases = {{{}, true}, {{{"NO_COLOR", ""}}, true}, {{{"NO_COLOR", "1"}}, false}};
  for (const Case& c : cases) {
    // Each case gets its own console, so that escape codes from an earlier case aren't found
    // again. The log file is shared by all three.
    std::FILE* out = std::tmpfile();
    LoggingSetup setup = setup_with(c.env);
    setup.console = out;
    auto logger = build_logger(setup);
    ASSERT_TRUE(logger);
    (*logger)->write(Level::info, kTarget, "hello");
    (*logger)->flush();
    EXPECT_EQ(read_stream(out).find('\x1b') != std::string::npos, c.coloured);
    std::fclose(out);
  }
  // The file never carries colour codes.
  EXPECT_EQ(read_file(temp / "Orvane" / "logs" / "orvane.2026-12-16.log").find('\x1b'), std::string::npos);
}

TEST_F(LoggingSetupTest, TheFilterComesFromTheEnvironment) {
  struct Case {
    std::map<std::string, std::string> env;
    bool debug_passes;
  };
  // An unreadable value acts like an unset one: info passes and debug doesn't.
  const std::vector<Case> cases = {
      {{}, false},
      {{{"ORVANE_LOG", "debug"}}, true},
      {{{"ORVANE_LOG", "orvane_desktop_lib::logging=debug"}}, true},
      {{{"ORVANE_LOG", "no such level=="}}, false},
  };
  for (const Case& c : cases) {
    auto logger = build_logger(setup_with(c.env));
    ASSERT_TRUE(logger);
    EXPECT_EQ((*logger)->enabled(Level::debug, kTarget), c.debug_passes);
    EXPECT_TRUE((*logger)->enabled(Level::info, kTarget));
  }
}

TEST_F(LoggingSetupTest, TheLogFolderFallsBackToTheCurrentDirectory) {
  // The current directory belongs to the whole process, so it is put back before the check. The
  // folder has to be worked out while it still points at temp.
  const fs::path previous = fs::current_path();
  fs::current_path(temp.path());
  const fs::path folder = log_folder([]() -> Result<fs::path> { return fail("Failed to get config directory"); });
  fs::current_path(previous);
  EXPECT_EQ(folder, temp / "logs");
}

TEST_F(LoggingSetupTest, AFileThatCannotBeOpenedFailsTheSetUp) {
  std::ofstream(temp / "blocked") << "a file where a folder should be";
  LoggingSetup setup = setup_with({});
  // The configuration folder is itself a regular file, so no logs folder can be made beneath it.
  setup.config_dir = [this]() -> Result<fs::path> { return temp / "blocked"; };
  auto logger = build_logger(setup);
  ASSERT_FALSE(logger);
  // The operating system's message is kept behind a prefix that names the failed step.
  EXPECT_EQ(logger.error(), "Failed to initialize rolling file appender: Not a directory (os error 20)");
}

TEST_F(LoggingSetupTest, InstallsOnceProcessWide) {
  // A repeated run in the same process finds the logger of the first one, and installing again
  // would fail.
  if (installed_logger() != nullptr) GTEST_SKIP() << "installed by an earlier repetition of this test";
  Capture capture;  // keeps lines visible whatever the filter
  // The installed facility outlives this test: give it a clock and a console
  // that live as long as the process.
  LoggingSetup setup = setup_with({{"NO_COLOR", "1"}});
  setup.clock = new core::ManualClock(clock.now_utc());
  setup.console = std::tmpfile();
  const bool to_file = init_logging(setup);
  EXPECT_TRUE(to_file);
  log::info(kTarget, "[Logging] File logging enabled");
  // The default filter stops debug lines, so this one is missing from the file, yet the Capture
  // still receives it.
  log::debug(kTarget, "[Logging] hidden {}", 1);
  flush_logging();

  const std::string file = read_file(temp / "Orvane" / "logs" / "orvane.2026-12-16.log");
  EXPECT_NE(file.find("INFO orvane_desktop_lib::logging: [Logging] File logging enabled\n"), std::string::npos);
  EXPECT_EQ(file.find("hidden"), std::string::npos);
  EXPECT_EQ(capture.messages(), (std::vector<std::string>{"[Logging] File logging enabled", "[Logging] hidden 1"}));

  auto second = build_logger(setup_with({}));
  ASSERT_TRUE(second);
  // Building a second logger is allowed; installing it is refused while the first is in place.
  EXPECT_FALSE(install_logger(std::move(*second)));
}

}  // namespace
}  // namespace orvane::log
