// Starts the real executable on a private Xvfb display with its own home.
#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "core/platform_info.h"
#include "support/child_process.h"
#include "support/files.h"
#include "support/app_environment.h"
#include "support/running_child.h"
#include "support/session_bus.h"
#include "support/temp_dir.h"
#include "support/x_display.h"

namespace orvane::app {
namespace {

using namespace std::chrono_literals;

// Reads the bytes as they are, so that files can be compared exactly. A file that cannot be opened
// gives an empty string, so a check that some text is absent would pass on a missing file.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Gives each test a display and a home folder. The started application is a local of the test
// body, so it is gone before either of them is taken down.
struct DesktopStartup : ::testing::Test {
  // A display per test: the accessibility bus one run announces on the display
  // would outlive that run's runtime folder.
  std::unique_ptr<test::XDisplay> xvfb = std::make_unique<test::XDisplay>(/*with_window_manager=*/false);

  std::vector<std::string> environment() const {
    return test::app_environment(xvfb->name(), home.path());
  }
  // Where the application looks for its configuration under this home. Tests write config.json
  // here before the start, since it is read during start-up.
  std::filesystem::path config_dir() const { return home / "config" / "Orvane"; }

  test::TempDir home;
};

TEST_F(DesktopStartup, StartsAnnouncesReadinessHandsOverSecondLaunchAndQuitsCleanly) {
  ASSERT_FALSE(xvfb->name().empty()) << "Xvfb did not start";
  std::filesystem::create_directories(home / "run");
  // The runtime folder must be open to its owner only, as the desktop's base directory rules
  // demand.
  std::filesystem::permissions(home / "run", std::filesystem::perms::owner_all);
  std::filesystem::create_directories(config_dir());
  // The text breaks off after a comma. It asks for logging to be off, so the log line checked
  // below shows that no value is taken from a file that does not parse.
  const std::string invalid = "{ \"config_version\": 3, \"enable_logging\": false, ";
  std::ofstream(config_dir() / "config.json", std::ios::binary) << invalid;

  test::RunningChild app({ORVANE_EXECUTABLE}, environment());
  // Readiness is awaited first; the output checks that follow without a wait rely on their lines
  // having been written by then.
  ASSERT_TRUE(app.wait_for_output("[Setup] Emitted backend-ready after managed state registration", 60s))
      << app.output();
  EXPECT_NE(app.output().find("[Logging] File logging enabled"), std::string::npos);  // invalid file: on
  EXPECT_NE(app.output().find("[App] Orvane v0.7.8 | linux " + core::platform_info().arch + " | asr=local"), std::string::npos);
  // Every step of the set-up is part of this build.
  EXPECT_EQ(app.output().find("[Setup] Not part of this build yet"), std::string::npos) << app.output();
  // The main page asked for its configuration through the bridge, got "CONFIG_INVALID" and said so.
  EXPECT_TRUE(app.wait_for_output("[FrontendConfig] source=app.config_bootstrap event=get_config_failed_no_default",
                                  60s))
      << app.output();

  // The second launch shares the display and home of the running one. It must end by itself with
  // code 0, and the first instance then brings its window forward.
  const auto second = test::run_child({ORVANE_EXECUTABLE}, {}, environment());
  EXPECT_EQ(second.exit_code, 0) << second.out << second.err;
  EXPECT_TRUE(app.wait_for_output("[Single Instance] Main window focused", 30s)) << app.output();

  // Exit code 0 shows that the signal led to an orderly quit; a process killed by it would not
  // report 0.
  EXPECT_EQ(app.stop(SIGTERM, 30s), 0) << app.output();
  EXPECT_NE(app.output().find("[App] Exiting with code 0"), std::string::npos);
  // Without the user's settings the automatic microphone is not pre-warmed.
  EXPECT_EQ(app.output().find("[DeviceCache]"), std::string::npos);
  // A damaged file may hold settings the user wants back, so neither start-up nor exit may rewrite
  // it.
  EXPECT_EQ(read_file(config_dir() / "config.json"), invalid);
}

TEST_F(DesktopStartup, VersionOneFileIsBackedUpAndMigratedAndARejectedProxyReset) {
  ASSERT_FALSE(xvfb->name().empty()) << "Xvfb did not start";
  std::filesystem::create_directories(home / "run");
  std::filesystem::permissions(home / "run", std::filesystem::perms::owner_all);
  std::filesystem::create_directories(config_dir());
  // A file without a version field counts as version 1. It holds a customised prompt that has to
  // move elsewhere, a microphone name, and a proxy address without a scheme, which start-up
  // rejects.
  const std::string version_one =
      R"({"silent_start": true, "audio_device": "USB Mic", "corrector_system_prompt": "只改错别字",)"
      R"( "network": {"proxy_mode": "manual", "proxy_url": "localhost:7897"}})";
  std::ofstream(config_dir() / "config.json", std::ios::binary) << version_one;

  // The window stays hidden only when the autostart argument meets silent_start, so this also
  // shows that the old file's setting survived the migration.
  test::RunningChild app({ORVANE_EXECUTABLE, "--autostart"}, environment());
  ASSERT_TRUE(app.wait_for_output("[Setup] Emitted backend-ready after managed state registration", 60s))
      << app.output();
  EXPECT_NE(app.output().find("[Config] Loaded config from disk, version: v1 (no version field)"), std::string::npos);
  EXPECT_NE(app.output().find("[Config] Migrating config from v1 to v3, persisting changes"), std::string::npos);
  // The customised prompt of the old file is kept in a knowledge note.
  EXPECT_NE(app.output().find("[Config Migration] Custom prompt migrated to note: "), std::string::npos);
  EXPECT_NE(app.output().find("| mic=USB Mic"), std::string::npos);
  EXPECT_NE(app.output().find("[HTTP] Invalid startup proxy config; reset to auto mode: "), std::string::npos);
  EXPECT_TRUE(app.wait_for_output("Autostart with silent_start enabled: window hidden", 30s)) << app.output();
  // The files are read after the process has ended, when nothing can write to them any more.
  EXPECT_EQ(app.stop(SIGTERM, 30s), 0) << app.output();

  std::vector<std::filesystem::path> backups;
  for (const auto& entry : std::filesystem::directory_iterator(config_dir() / ".backups")) backups.push_back(entry.path());
  // One migration leaves exactly one backup, named after the version it came from.
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_TRUE(backups[0].filename().string().starts_with("config.v1.")) << backups[0];
  // The backup equals the old file byte for byte, so it was taken before any change.
  EXPECT_EQ(read_file(backups[0]), version_one);
  const std::string migrated = read_file(config_dir() / "config.json");
  EXPECT_NE(migrated.find("\"config_version\": 3"), std::string::npos);
  EXPECT_EQ(migrated.find("\"network\""), std::string::npos);  // the rejected proxy is gone
  // The prompt has left the configuration and is found in the note instead; both halves matter, or
  // the user's text would be lost or kept twice.
  EXPECT_EQ(migrated.find("只改错别字"), std::string::npos);
  EXPECT_NE(read_file(config_dir() / "memory" / "knowledge" / "表达优化自定义提示词备份.md").find("只改错别字"),
            std::string::npos);
}

// The runs a stopped process left unfinished are closed before the first window.
TEST_F(DesktopStartup, ClosesStaleLearningRunsAtStartup) {
  ASSERT_FALSE(xvfb->name().empty()) << "Xvfb did not start";
  std::filesystem::create_directories(home / "run");
  std::filesystem::permissions(home / "run", std::filesystem::perms::owner_all);
  const auto runs = config_dir() / "memory" / ".total-recall" / "agent" / "runs";
  // Only the parent is created, because the recursive copy makes the runs folder itself.
  std::filesystem::create_directories(runs.parent_path());
  // The start-up rewrites these files, so it works on a copy and the fixture stays as it is.
  std::filesystem::copy(test::fixture_path("total_recall/stale_learning_runs"), runs,
                        std::filesystem::copy_options::recursive);

  test::RunningChild app({ORVANE_EXECUTABLE}, environment());
  ASSERT_TRUE(app.wait_for_output("[Setup] Emitted backend-ready after managed state registration", 60s))
      << app.output();
  // The number comes from the fixture: it holds 2 runs that count as stale, and changing it means
  // changing this line.
  EXPECT_NE(app.output().find("[TotalRecall] Cleaned up 2 stale learning runs at startup"), std::string::npos)
      << app.output();
  EXPECT_EQ(app.stop(SIGTERM, 30s), 0) << app.output();
  // A closed run keeps its file and gains a message that tells the user to start the learning
  // again.
  EXPECT_NE(read_file(runs / "learning-run.json").find("上次进程未正常退出，请重新触发学习"), std::string::npos);
}

// The start-up is well under way, its threads running, when the windows find no display.
TEST(DesktopStartupWithoutDisplay, SaysWhyAndExitsWithTheErrorStatus) {
  // With a session bus at hand, the display is what the start fails on.
  ASSERT_TRUE(test::ensure_session_bus());
  test::TempDir home;
  std::filesystem::create_directories(home / "run");
  std::filesystem::permissions(home / "run", std::filesystem::perms::owner_all);

  // The empty display name leaves the application without a screen. No signal is sent: the process
  // has to end by itself.
  const auto run = test::run_child({ORVANE_EXECUTABLE}, {}, test::app_environment("", home.path()));
  const std::string output = run.out + run.err;
  // Threads already running when the error comes must not keep the process alive.
  EXPECT_FALSE(run.hung) << output;
  EXPECT_EQ(run.exit_code, 1) << output;  // 128 + n after a signal
  EXPECT_NE(output.find("error while building the application: cannot open the display"), std::string::npos)
      << output;
  // The failed start still passes through the usual exit path, which logs its code.
  EXPECT_NE(output.find("[App] Exiting with code 1"), std::string::npos) << output;
}

}  // namespace
}  // namespace orvane::app
