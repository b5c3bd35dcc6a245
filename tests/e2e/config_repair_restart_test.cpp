// A damaged config.json met as a user meets it: the real executable shows the
// repair screen, and 修复并重启, pressed by keyboard, restores the newest
// backup and brings the application up again in the same process, on the
// restored configuration. The launch came from the login entry
// ("--autostart") and the restored settings start silently (静默启动): the
// restart was asked for from the window, so it comes back with its window,
// not in the tray only ("--autostart" is left out, the rest kept). The new
// image holds no descriptor the old one opened.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/dictation_desktop.h"
#include "e2e/onboarding_walk.h"
#include "support/desktop/page_controls.h"
#include "support/process_state.h"

namespace orvane {
namespace config_repair_restart_test {

using namespace std::chrono_literals;

constexpr const char* kRepairScreen = "[FrontendConfig] source=app.config_bootstrap event=get_config_failed_no_default";
constexpr const char* kBackendReady = "[Setup] Emitted backend-ready after managed state registration";

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The process's open descriptors past the standard three, by what they refer
// to ("/proc/meminfo", "socket:[123]" ...), with how many refer to each.
std::map<std::string, int> open_descriptors(pid_t pid) {
  std::map<std::string, int> open;
  std::error_code error;
  const std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
  for (std::filesystem::directory_iterator fd(fds, error), end; !error && fd != end; fd.increment(error)) {
    if (std::stoi(fd->path().filename().string()) <= 2) continue;
    std::error_code unreadable;
    const auto target = std::filesystem::read_symlink(fd->path(), unreadable);
    if (unreadable) continue;
    std::string name = target.string();
    // Every shared-memory file of a kind has one name: its inode tells the
    // old image's from the ones the new image made for itself.
    struct stat opened{};
    if (name.starts_with("/memfd:") && ::stat(fd->path().c_str(), &opened) == 0) name += " #" + std::to_string(opened.st_ino);
    ++open[name];
  }
  return open;
}

std::string listing(const std::map<std::string, int>& open) {
  std::string text;
  int total = 0;
  for (const auto& [target, count] : open) {
    text += "  " + target + (count > 1 ? " x" + std::to_string(count) : "") + "\n";
    total += count;
  }
  return std::to_string(total) + " descriptors:\n" + text;
}

// What the new image holds of the old one's: the same socket or pipe (its
// inode is in the name; one this test holds too is the test's, handed to the
// first image at its start), or more of one file than the old image had open
// (/proc/meminfo, cgroup files, /dev/urandom: each image opens its own).
// Eventfds and other anonymous objects carry no identity and are left out.
std::vector<std::string> inherited(const std::map<std::string, int>& old_image,
                                   const std::map<std::string, int>& new_image) {
  const std::map<std::string, int> ours = open_descriptors(::getpid());
  std::vector<std::string> found;
  for (const auto& [target, count] : new_image) {
    const auto before = old_image.find(target);
    if (before == old_image.end() || target.starts_with("anon_inode:")) continue;
    const bool file = target.starts_with("/");
    if (!file && ours.contains(target)) continue;
    if (!file || count > before->second) found.push_back(target + " x" + std::to_string(count));
  }
  return found;
}

struct ConfigRepairRestart : test::DictationDesktop {
  void SetUp() override {
    prepare("{ \"config_version\": 3, \"audio_device\": ");
    std::filesystem::create_directories(config_dir() / ".backups");
    std::ofstream(config_dir() / ".backups" / "config.v3.20260101_090000.backup.json", std::ios::binary)
        << R"({"config_version": 3, "language": "zh", "audio_device": "USB Mic", "silent_start": true})";
  }
};

TEST_F(ConfigRepairRestart, RepairAndRestartBringsTheAppBackOnTheRestoredConfiguration) {
  std::vector<std::string> env = environment();
  test::watch_page_controls(env, home.path());
  test::RunningChild app({ORVANE_EXECUTABLE, "--autostart"}, env);
  ASSERT_TRUE(app.wait_for_output(kRepairScreen, 60s)) << app.output();
  ASSERT_EQ(app.output().find("| mic=USB Mic"), std::string::npos) << "the backup was read before the repair";
  const auto web_processes_before = test::descendants_named(app.pid(), "WebKitWebProces");
  const std::set<pid_t> children_before = test::children_of(app.pid());
  const std::map<std::string, int> old_descriptors = open_descriptors(app.pid());

  // The screen's one action, the repair button, is the last control (after
  // the title bar's): pressed once it is drawn and has the keyboard.
  ASSERT_NO_FATAL_FAILURE(test::activate_main_window(app));
  ASSERT_TRUE(test::wait_for_control(app, "repair-config")) << "the repair button never showed\n" << app.output();
  test::press_keys("shift+Tab");
  ASSERT_TRUE(test::wait_for_control(app, "repair-config", 0, /*focused=*/true))
      << "shift+Tab did not reach the repair button\n" << app.output();
  test::press_keys("Return");
  ASSERT_TRUE(app.wait_for_output("[ConfigBootstrap] Config repair completed: restored_backup", 30s)) << app.output();
  ASSERT_TRUE(app.wait_for_output("[App] Exiting with code 0", 30s)) << app.output();

  // The same process starts again, with its launch's arguments, and finds no instance left to hand itself to.
  ASSERT_TRUE(app.wait_for_output(kBackendReady, 2, 60s)) << app.output();
  const std::string second_start = app.output().substr(app.output().find("[App] Restarting"));
  EXPECT_NE(second_start.find("| mic=USB Mic"), std::string::npos) << second_start;
  // Asked for from the window, it comes back with it, 静默启动 or not.
  EXPECT_EQ(test::command_line_of(app.pid()).find("--autostart"), std::string::npos) << test::command_line_of(app.pid());
  ASSERT_TRUE(app.wait_for_output("Windows: restored and showing window", 2, 60s)) << app.output();
  EXPECT_EQ(app.output().find("Autostart with silent_start enabled: window hidden"), std::string::npos) << second_start;
  // Its main window loads the restored configuration: the first start's flow, not the repair screen.
  ASSERT_TRUE(app.wait_for_output("[Onboarding] Step 0 (welcome) shown", 60s)) << app.output();
  EXPECT_EQ(app.output().find(kRepairScreen, app.output().find("[App] Restarting")), std::string::npos) << second_start;
  ASSERT_NO_FATAL_FAILURE(test::activate_main_window(app));
  // The first start's web process went with it.
  for (pid_t pid : web_processes_before) EXPECT_TRUE(test::eventually([pid] { return test::process_gone(pid); })) << pid;
  // And the new image reaps what the old one started (the web process's bubblewrap, WebKit's network process):
  // none of them stays its child, ended or not.
  for (pid_t pid : children_before) {
    EXPECT_TRUE(test::eventually([&] { return !test::children_of(app.pid()).contains(pid); }))
        << pid << " " << test::command_name_of(pid);
  }
  // Nothing the old image opened reached the new one.
  const std::map<std::string, int> new_descriptors = open_descriptors(app.pid());
  const std::vector<std::string> kept = inherited(old_descriptors, new_descriptors);
  EXPECT_TRUE(kept.empty()) << "the new image holds " << kept.size() << " of the old one's, the first "
      << kept.front() << "\nbefore the restart " << listing(old_descriptors) << "after it " << listing(new_descriptors);

  EXPECT_EQ(app.stop(SIGTERM, 30s), 0) << app.output();
  const std::string repaired = read_file(config_dir() / "config.json");
  EXPECT_NE(repaired.find("\"audio_device\": \"USB Mic\""), std::string::npos) << repaired;
}

}  // namespace config_repair_restart_test
}  // namespace orvane
