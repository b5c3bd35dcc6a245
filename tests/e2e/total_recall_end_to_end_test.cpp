// Total Recall in the real executable: switched on for the test kit's GTK
// window as a custom application, on a private X display with openbox.
// Coming to the window, a click on it and a dictation pasted into it each
// leave an event line, an owner-only screenshot and thumbnail, and the
// episode's records; a window of another program leaves nothing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "e2e/dictation_desktop.h"
#include "support/desktop/gtk_text_field.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

unsigned mode_of(const fs::path& path) {
  struct stat info{};
  if (::stat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 0777;
}

struct TotalRecallEndToEnd : test::DictationDesktop {
  // The GTK window belongs to this program.
  const std::string own_name = fs::read_symlink("/proc/self/exe").filename().string();

  void SetUp() override {
    nlohmann::json config = nlohmann::json::parse(test::kHeldRightAltConfig);
    config["ai"] = {{"memory_learning",
                     {{"total_recall_enabled", true},
                      {"enabled_apps", {"custom:kit"}},
                      {"custom_apps", {{{"id", "kit"}, {"label", "Test window"}, {"app_name", own_name}}}}}}};
    prepare(config.dump());
  }

  fs::path root() const { return config_dir() / "memory" / ".total-recall"; }

  std::vector<nlohmann::json> events() const {
    std::vector<nlohmann::json> lines;
    if (!fs::exists(root() / "events")) return lines;
    for (const auto& day : fs::directory_iterator(root() / "events")) {
      std::ifstream in(day.path());
      for (std::string line; std::getline(in, line);) {
        if (!line.empty()) lines.push_back(nlohmann::json::parse(line));
      }
    }
    return lines;
  }

  // The stored event of `trigger`, once there.
  std::optional<nlohmann::json> stored(const std::string& trigger, std::chrono::seconds limit = 20s) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      for (const auto& event : events()) {
        if (event["trigger"] == trigger) return event;
      }
      std::this_thread::sleep_for(100ms);
    }
    return std::nullopt;
  }

  std::string episode_files_text() const {
    std::string text;
    if (!fs::exists(root() / "episodes")) return text;
    for (const auto& entry : fs::recursive_directory_iterator(root() / "episodes")) {
      if (entry.is_regular_file()) text += test::read_file(entry.path());
    }
    return text;
  }

  void expect_kept_privately(const nlohmann::json& event) const {
    const std::string trigger = event["trigger"];
    EXPECT_EQ(event["app"], own_name) << trigger;
    for (const char* path : {"screenshot_path", "thumb_path"}) {
      const fs::path file = config_dir() / event[path].get<std::string>();
      EXPECT_GT(fs::exists(file) ? fs::file_size(file) : 0, 0u) << trigger << " " << file;
      EXPECT_EQ(mode_of(file), 0600u) << trigger << " " << file;
    }
    // The episode is recorded right after the event line.
    EXPECT_TRUE(test::eventually([&] {
      return fs::exists(root() / "episodes" / "current.json") &&
             episode_files_text().find(event["id"].get<std::string>()) != std::string::npos;
    })) << trigger << " is in an episode";
  }
};

TEST_F(TotalRecallEndToEnd, TheChosenWindowIsRecordedAndAnotherProgramsIsNot) {
  {
    // Onboarding holds the mouse monitor while it runs; the next start watches the mouse.
    test::RunningChild first({ORVANE_EXECUTABLE}, environment());
    ASSERT_NO_FATAL_FAILURE(test::finish_onboarding(first));
    ASSERT_EQ(first.stop(SIGTERM, 30s), 0) << first.output();
  }
  test::RunningChild app({ORVANE_EXECUTABLE}, environment());
  ASSERT_TRUE(app.wait_for_output("[Mouse-Windows] Hook installed successfully", 30s)) << app.output();
  test::GtkTextField field;
  ASSERT_TRUE(field.focused());

  const auto focus = stored("window_focus");
  ASSERT_TRUE(focus) << app.output();
  expect_kept_privately(*focus);
  EXPECT_EQ(mode_of(root()), 0700u);

  // A selection made after the click changes enough of the window for its frame.
  test::xdotool("search --sync --onlyvisible --name '^Orvane paste target$' mousemove --window %1 60 40 click 1");
  field.hold("Total Recall keeps what the user chose to keep", 0, 46);
  const auto click = stored("click");
  ASSERT_TRUE(click) << app.output();
  expect_kept_privately(*click);

  field.clear();
  dictate(app, pulse.speech_file("Hello from Orvane."));
  EXPECT_EQ(field.text_when("你好", 30s), "你好") << app.output();
  const auto paste = stored("voice_input_paste", 30s);
  ASSERT_TRUE(paste) << app.output();
  expect_kept_privately(*paste);

  // Another program in front: nothing of it is stored.
  const std::size_t before = events().size();
  test::RunningChild other({"/usr/bin/xmessage", "-geometry", "480x320", "-title", "other-program", "another program"},
                          environment());
  test::xdotool("search --sync --onlyvisible --name '^other-program$' windowactivate --sync mousemove --window %1 50 50 click 1");
  std::this_thread::sleep_for(3s);
  EXPECT_EQ(events().size(), before) << app.output();
  other.stop(SIGTERM, 5s);

  EXPECT_EQ(app.stop(SIGTERM, 30s), 0) << app.output();
}

}  // namespace
}  // namespace orvane
