#pragma once
// Total Recall switched on in the real executable for the test kit's GTK
// window (this program) and xterm, both as custom
// applications: the store's folder, its event lines, and the checks that a
// stored frame is kept privately with its episode.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "e2e/dictation_desktop.h"
#include "support/time_scale.h"

namespace orvane::test {

using namespace std::chrono_literals;

inline unsigned mode_of(const std::filesystem::path& path) {
  struct stat info{};
  if (::stat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 0777;
}

struct TotalRecallDesktop : DictationDesktop {
  using json = nlohmann::json;
  // The GTK window belongs to this program.
  const std::string own_name = std::filesystem::read_symlink("/proc/self/exe").filename().string();

  // Total Recall switched on for the two applications.
  nlohmann::json total_recall_config() const {
    nlohmann::json config = nlohmann::json::parse(kHeldRightAltConfig);
    config["ai"] = {{"memory_learning",
                     {{"total_recall_enabled", true},
                      {"enabled_apps", {"custom:kit", "custom:term"}},
                      {"custom_apps",
                       {{{"id", "kit"}, {"label", "Test window"}, {"app_name", own_name}},
                        {{"id", "term"}, {"label", "Terminal"}, {"app_name", "xterm"}}}}}}};
    return config;
  }

  void SetUp() override { prepare(total_recall_config().dump()); }

  std::filesystem::path root() const { return config_dir() / "memory" / ".total-recall"; }

  std::vector<nlohmann::json> events() const {
    std::vector<nlohmann::json> lines;
    if (!std::filesystem::exists(root() / "events")) return lines;
    for (const auto& day : std::filesystem::directory_iterator(root() / "events")) {
      std::ifstream in(day.path());
      for (std::string line; std::getline(in, line);) {
        if (!line.empty()) lines.push_back(nlohmann::json::parse(line));
      }
    }
    return lines;
  }

  // The stored event of `trigger` (of `app`, when given), once there.
  std::optional<nlohmann::json> stored(const std::string& trigger, std::chrono::seconds limit = 20s,
                                       const std::string& app = {}) const {
    const auto deadline = deadline_after(limit);
    while (std::chrono::steady_clock::now() < deadline) {
      for (const auto& event : events()) {
        if (event["trigger"] == trigger && (app.empty() || event["app"] == app)) return event;
      }
      std::this_thread::sleep_for(100ms);
    }
    return std::nullopt;
  }

  // The stored events, one line each, for failure messages.
  std::string events_text() const {
    std::string text;
    for (const auto& event : events()) text += event.dump() + "\n";
    return text;
  }

  std::string episode_files_text() const {
    std::string text;
    if (!std::filesystem::exists(root() / "episodes")) return text;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root() / "episodes")) {
      if (entry.is_regular_file()) text += read_file(entry.path());
    }
    return text;
  }

  void expect_kept_privately(const nlohmann::json& event) const {
    const std::string trigger = event["trigger"];
    EXPECT_TRUE(event["app"] == own_name || event["app"] == "xterm") << event.dump();
    for (const char* path : {"screenshot_path", "thumb_path"}) {
      const std::filesystem::path file = config_dir() / event[path].get<std::string>();
      EXPECT_GT(std::filesystem::exists(file) ? std::filesystem::file_size(file) : 0, 0u) << trigger << " " << file;
      EXPECT_EQ(mode_of(file), 0600u) << trigger << " " << file;
    }
    // The episode is recorded right after the event line.
    EXPECT_TRUE(eventually([&] {
      return std::filesystem::exists(root() / "episodes" / "current.json") &&
             episode_files_text().find(event["id"].get<std::string>()) != std::string::npos;
    })) << trigger << " is in an episode";
  }
};

// The same on a nested display (Xephyr with openbox inside the test's Xvfb),
// where keys typed into the Xephyr window arrive from an ordinary keyboard,
// as the user's own: the application runs on `nested`.
struct TotalRecallNestedDesktop : TotalRecallDesktop {
  // Types on the outer display, into the Xephyr window that has its focus.
  void type_outside(const std::string& arguments) {
    xdotool("search --sync --onlyvisible --class Xephyr windowactivate --sync");
    ASSERT_EQ(std::system(("DISPLAY=" + display.name() + " xdotool " + arguments).c_str()), 0) << arguments;
  }
  // Clicks with the outer display's pointer through the Xephyr window at
  // (x, y) inside the nested window named `title`: the application sees an
  // ordinary mouse, as the user's own.
  void click_outside(const std::string& title, int x, int y) {
    const std::string query = "DISPLAY=" + nested->name() + " " + kBoundedXdotool + "search --sync --onlyvisible --name '^" + title +
                              "$' getwindowgeometry --shell";
    std::string geometry;
    if (FILE* out = ::popen(query.c_str(), "r")) {
      for (char buffer[256]; std::fgets(buffer, sizeof buffer, out);) geometry += buffer;
      ::pclose(out);
    }
    const auto value_of = [&](const std::string& key) {
      const std::size_t at = geometry.find("\n" + key + "=");
      return at == std::string::npos ? -1 : std::atoi(geometry.c_str() + at + key.size() + 2);
    };
    const int left = value_of("X"), top = value_of("Y");
    ASSERT_GE(left, 0) << geometry;
    ASSERT_GE(top, 0) << geometry;
    ASSERT_NO_FATAL_FAILURE(type_outside("search --onlyvisible --class Xephyr mousemove --window %1 " +
                                         std::to_string(left + x) + " " + std::to_string(top + y) + " click 1"));
  }
  // Runs xdotool on the nested display (window changes, not keys).
  void xdotool_inside(const std::string& arguments) {
    ASSERT_EQ(std::system(("DISPLAY=" + nested->name() + " " + kBoundedXdotool + arguments).c_str()), 0) << arguments;
  }
  std::vector<std::string> nested_environment() const {
    std::vector<std::string> env = app_environment(nested->name(), home.path());
    env.push_back("PULSE_SERVER=" + pulse.address());
    return env;
  }
  std::unique_ptr<XDisplay> nested;
};

}  // namespace orvane::test
