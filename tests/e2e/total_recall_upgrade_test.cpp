// Total Recall in the real executable keeps capturing a built-in messenger
// as users run it: WeChat replaced on disk by a package upgrade while it runs
// (its process's executable then reads ".../wechat (deleted)"), and a
// Windows WeChat under Wine, whose process is Wine's preloader with the
// .exe in its command line. A terminal stands in for each program, copied
// under the program's name.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>

#include "e2e/total_recall_desktop.h"

namespace orvane {
namespace total_recall_upgrade_test {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

struct TotalRecallBuiltInApps : test::TotalRecallDesktop {
  void SetUp() override {
    nlohmann::json config = total_recall_config();
    config["ai"]["memory_learning"]["enabled_apps"] = {"wechat"};
    prepare(config.dump());
  }

  // The stored events of `app` (of its window `window`, when given).
  std::size_t events_of(const std::string& app, const std::string& window = {}) const {
    std::size_t count = 0;
    for (const auto& event : events()) count += event["app"] == app && (window.empty() || event["window"] == window);
    return count;
  }

  // Whether such an event is stored within 20 seconds.
  bool captured(const std::string& app, const std::string& window = {}) const {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (events_of(app, window) == 0) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(100ms);
    }
    return true;
  }

  // The day's skipped captures and why, for failure messages.
  std::string skips_text() const {
    std::string text;
    if (!fs::exists(root() / "skip-stats")) return text;
    for (const auto& day : fs::directory_iterator(root() / "skip-stats")) text += test::read_file(day.path());
    return text;
  }

  // A terminal installed as `name` in the profile's own folder of programs.
  fs::path install(const std::string& name) const {
    fs::create_directories(home / "bin");
    const fs::path staged = home / "bin" / (name + ".new");
    fs::copy_file("/usr/bin/xterm", staged, fs::copy_options::overwrite_existing);
    fs::rename(staged, home / "bin" / name);  // as dpkg puts a new version in place
    return home / "bin" / name;
  }

  void activate(const std::string& title) {
    test::xdotool("search --sync --onlyvisible --name '^" + title + "$' windowactivate --sync");
  }
};

TEST_F(TotalRecallBuiltInApps, WeChatIsCapturedAfterAnUpgradeAndUnderWine) {
  {
    // Onboarding holds the mouse monitor while it runs; the next start watches the mouse.
    test::RunningChild first({ORVANE_EXECUTABLE}, environment());
    ASSERT_NO_FATAL_FAILURE(test::finish_onboarding(first));
    ASSERT_EQ(first.stop(SIGTERM, 30s), 0) << first.output();
  }
  test::RunningChild app({ORVANE_EXECUTABLE}, environment());
  ASSERT_TRUE(app.wait_for_output("[Mouse-Windows] Hook installed successfully", 30s)) << app.output();

  test::RunningChild wechat({install("wechat").string(), "-T", "WeChat chat"}, environment());
  ASSERT_TRUE(captured("wechat")) << events_text() << app.output();

  // The upgrade lands while the program runs.
  install("wechat");
  const fs::path running = fs::read_symlink("/proc/" + std::to_string(wechat.pid()) + "/exe");
  ASSERT_TRUE(running.string().ends_with(" (deleted)")) << running;
  // The user goes on to another chat of the upgraded program: the terminal
  // is told its new title through its shell.
  test::xdotool("type --delay 20 \"printf '\\\\033]2;WeChat group\\\\007'\"");
  test::xdotool("key Return");
  ASSERT_TRUE(captured("wechat", "WeChat group")) << events_text() << skips_text() << app.output();
  wechat.stop(SIGTERM, 5s);

  // Wine's preloader runs the program with its Windows path as the command line's first word.
  test::RunningChild windows_wechat(
      {"/bin/bash", "-c", R"(exec -a 'C:\Program Files\Tencent\WeChat\WeChat.exe' "$0" -T 'WeChat under Wine')",
       install("wine64-preloader").string()},
      environment());
  activate("WeChat under Wine");
  ASSERT_TRUE(captured("WeChat")) << events_text() << skips_text() << app.output();
  windows_wechat.stop(SIGTERM, 5s);

  // A terminal under its own name is no messenger.
  EXPECT_EQ(events_of("xterm") + events_of("wine64-preloader"), 0u) << events_text();
  EXPECT_EQ(app.stop(SIGTERM, 30s), 0) << app.output();
}

}  // namespace total_recall_upgrade_test
}  // namespace orvane
