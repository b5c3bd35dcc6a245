// Total Recall switched on again after a restart, in the real executable:
// the user quits with the chat's episode open and starts with Total Recall
// off, so that start closes the episode; the first capture after the user
// switches it on, on the home page, opens an episode of its own, learned
// once under its own id. (A test of its own process: the test window's GTK
// lives on one nested display per process.)
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "e2e/total_recall_learning_desktop.h"
#include "screenshot/jpeg_encoding.h"
#include "support/desktop/page_controls.h"
#include "total_recall/episodes/episode_operations.h"
#include "total_recall/event_store.h"

namespace orvane {
namespace total_recall_switch_on_test {

using namespace std::chrono_literals;
using nlohmann::json;

struct TotalRecallSwitchedOnAfterRestart : test::TotalRecallLearning {
  static std::int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
  }

  // A frame of the test window, stored as the capture stores it, with its episode.
  void store_frame_of_open_episode(std::int64_t timestamp_ms) {
    screenshot::RgbaImage white{64, 48, std::vector<std::uint8_t>(64u * 48u * 4u, 255)};
    const auto jpeg = screenshot::scale_and_encode_jpeg(std::move(white), {64, 0, 82});
    ASSERT_TRUE(jpeg) << jpeg.error();
    ASSERT_NO_FATAL_FAILURE(store_own_frame(*jpeg, {.timestamp_ms = timestamp_ms, .number = 9999, .width = 64, .height = 48}));
  }

  // The switch in the configuration file, as the next start reads it; the
  // home page switches Total Recall on without asking again.
  void set_total_recall(bool on) {
    json config = json::parse(test::read_file(config_dir() / "config.json"));
    config["ai"]["memory_learning"]["total_recall_enabled"] = on;
    config["ai"]["memory_learning"]["total_recall_confirmed"] = true;
    std::ofstream(config_dir() / "config.json", std::ios::binary) << config.dump();
  }

  // The home page's Total Recall switch, clicked as the user clicks it once
  // the page has drawn it, until the configuration file says Total Recall is on.
  void switch_total_recall_on(test::RunningChild& app) {
    const auto control = test::wait_for_control(app, "total-recall-switch");
    ASSERT_TRUE(control) << "the home page never showed its Total Recall switch\n" << app.output();
    const std::string outer = display.name();
    setenv("DISPLAY", outer.c_str(), 1);
    ASSERT_NO_FATAL_FAILURE(
        click_outside("Orvane", control->area.x + control->area.width / 2, control->area.y + control->area.height / 2));
    const auto switched_on = [&] {
      const json config = json::parse(test::read_file(config_dir() / "config.json"), nullptr, false);
      return config.is_object() && config["ai"]["memory_learning"].value("total_recall_enabled", false);
    };
    ASSERT_TRUE(app.wait_until(switched_on, 60s)) << "the click on the switch did not switch Total Recall on\n"
                                                  << app.output();
    setenv("DISPLAY", nested->name().c_str(), 1);
  }

  // The episode ids the learned summaries name in their front matter.
  std::vector<std::string> summary_episode_ids() const {
    std::vector<std::string> ids;
    const auto folder = root() / "agent" / "summaries";
    if (!std::filesystem::exists(folder)) return ids;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      std::istringstream lines(test::read_file(entry.path()));
      for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("episode_id: ")) continue;
        const json id = json::parse(line.substr(12), nullptr, false);
        ids.push_back(id.is_string() ? id.get<std::string>() : line);
      }
    }
    return ids;
  }
};

// The user quits with the chat's episode open, starts with Total Recall
// off, switches it on on the home page and goes back to the chat: the
// capture opens an episode of its own, which the start after that learns
// under its own id, and the episode left open is closed and joined by
// nothing. The switch is clicked as soon as the home page shows, while the
// pages' first edits of the configuration are still on their way: Total
// Recall stays on through the quit, or that start would close the episode
// rather than learn it.
TEST_F(TotalRecallSwitchedOnAfterRestart, ACaptureAfterTotalRecallIsSwitchedOnAgainOpensItsOwnEpisode) {
  script_a_summary();
  std::unique_ptr<test::RunningChild> app;
  ASSERT_NO_FATAL_FAILURE(start_beside_test_window(app));
  const auto open = episode_with_status("open", 20s);
  ASSERT_TRUE(open) << stored_text();
  EXPECT_EQ(app->stop(SIGTERM, 30s), 0) << app->output();
  app.reset();
  // The chat's last frame before the quit, as a clock 20 s ahead dated it:
  // the capture after the switch then comes within the 30 s that keep a
  // chat's episode going, however long the next start takes on this machine.
  ASSERT_NO_FATAL_FAILURE(store_frame_of_open_episode(now_ms() + 20'000));
  const json at_quit = episodes()[(*open)["id"]];
  ASSERT_EQ(at_quit.value("status", ""), "open") << stored_text();
  set_total_recall(false);

  std::vector<std::string> env = nested_environment();
  test::watch_page_controls(env, home.path());
  test::RunningChild again({ORVANE_EXECUTABLE}, env);
  ASSERT_NO_FATAL_FAILURE(switch_total_recall_on(again));
  ASSERT_TRUE(field->focused());
  const auto captured = [&]() -> std::optional<json> {
    for (const auto& event : events()) {
      const auto& ids = at_quit["event_ids"];
      if (std::find(ids.begin(), ids.end(), event["id"]) == ids.end()) return event;
    }
    return std::nullopt;
  };
  ASSERT_TRUE(again.wait_until([&] { return captured().has_value(); }, 20s)) << events_text() << again.output();
  const std::string event_id = (*captured())["id"];
  const auto episode_holding = [&]() -> std::optional<std::string> {
    for (const auto& [id, episode] : episodes()) {
      const auto& ids = episode["event_ids"];
      if (std::find(ids.begin(), ids.end(), event_id) != ids.end()) return id;
    }
    return std::nullopt;
  };
  ASSERT_TRUE(again.wait_until([&] { return episode_holding().has_value(); }, 5s)) << stored_text();
  ASSERT_NE(*episode_holding(), at_quit["id"].get<std::string>()) << "the capture joined the episode left open at quit\n"
                                                                  << stored_text();
  const std::string own = *episode_holding();
  EXPECT_EQ(again.stop(SIGTERM, 30s), 0) << again.output();

  // Learned at the next start, as an episode left open at quit is.
  test::RunningChild last({ORVANE_EXECUTABLE}, nested_environment());
  ASSERT_TRUE(last.wait_for_output("[TotalRecall][AutoLearning] segment " + own + " learned", 60s))
      << stored_text() << last.output();
  ASSERT_TRUE(status_becomes(own, "completed", 10s)) << stored_text() << last.output();
  EXPECT_EQ(last.stop(SIGTERM, 30s), 0) << last.output();

  const auto all = episodes();
  const json& episode = all.at(own);
  EXPECT_NE(std::find(episode["event_ids"].begin(), episode["event_ids"].end(), event_id), episode["event_ids"].end())
      << episode.dump();
  const json& left_open = all.at(at_quit["id"]);
  EXPECT_EQ(left_open["status"], "closed") << left_open.dump();
  EXPECT_EQ(left_open["closed_reason"], "quiet_timeout") << left_open.dump();
  EXPECT_EQ(left_open["event_ids"], at_quit["event_ids"]) << left_open.dump();
  // Learned once, and its summary belongs to a stored episode: this one.
  EXPECT_EQ(runs().size(), 1u) << stored_text();
  EXPECT_EQ(summary_episode_ids(), std::vector<std::string>{own}) << stored_text();
}

}  // namespace total_recall_switch_on_test
}  // namespace orvane
