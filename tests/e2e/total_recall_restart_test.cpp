// Total Recall after a restart, in the real executable: an episode the user
// left open when quitting is learned at the next start without being asked,
// and an episode of sixteen full-HD frames is learned on a model whose
// window no table knows, with the frames that fit.
#include <gtest/gtest.h>
#include <signal.h>

#include "e2e/total_recall_learning_desktop.h"
#include "screenshot/jpeg_encoding.h"
#include "total_recall/episodes/episode_operations.h"
#include "total_recall/event_store.h"

namespace orvane {
namespace total_recall_restart_test {

using namespace std::chrono_literals;
using nlohmann::json;
using TotalRecallRestart = test::TotalRecallLearning;

// The user writes, sends and quits the app while the chat's episode is
// still open; the next start learns that episode without being asked.
TEST_F(TotalRecallRestart, AnEpisodeOpenAtQuitIsLearnedAfterTheNextStart) {
  script_a_summary();
  const std::string outer = display.name();
  std::unique_ptr<test::RunningChild> app;
  ASSERT_NO_FATAL_FAILURE(start_beside_test_window(app));
  setenv("DISPLAY", outer.c_str(), 1);
  ASSERT_NO_FATAL_FAILURE(type_and_send("see you at nine"));
  ASSERT_TRUE(stored("enter_send")) << events_text() << app->output();
  const auto open = episode_with_status("open", 60s);
  ASSERT_TRUE(open) << stored_text();
  EXPECT_EQ(app->stop(SIGTERM, 30s), 0) << app->output();
  app.reset();
  EXPECT_TRUE(model.requests().empty()) << "nothing was learned before the quit";
  // As the quit left it: frames that came after the send joined it too.
  const json at_quit = episodes()[(*open)["id"]];
  ASSERT_EQ(at_quit.value("status", ""), "open") << stored_text();

  test::RunningChild again({ORVANE_EXECUTABLE}, nested_environment());
  ASSERT_TRUE(status_becomes((*open)["id"], "completed", 60s)) << stored_text() << again.output();
  const json episode = episodes()[(*open)["id"]];
  EXPECT_EQ(episode["closed_reason"], "quiet_timeout") << episode.dump();
  EXPECT_EQ(episode["event_ids"], at_quit["event_ids"]) << episode.dump();
  EXPECT_EQ(again.stop(SIGTERM, 30s), 0) << again.output();
}

// A vision model whose name no table knows is given a small window: an
// episode of sixteen distinct full-HD frames is still learned, with the
// frames that fit it, and the run says how many it left out.
TEST_F(TotalRecallRestart, SixteenFullHdFramesAreLearnedOnAModelOfUnknownWindow) {
  std::ofstream(config_dir() / "config.json", std::ios::binary) << learning_config("local-vision").dump();
  script_a_summary();
  const std::int64_t start =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count() -
      600'000;
  for (int i = 0; i < 16; ++i) {
    screenshot::RgbaImage frame{1920, 1080, std::vector<std::uint8_t>(1920u * 1080u * 4u, 255)};
    for (std::size_t row = 0; row < 1080; ++row) {  // a band of its own per frame
      if (row / 60 != static_cast<std::size_t>(i)) continue;
      for (std::size_t column = 0; column < 1920; ++column) frame.pixels[(row * 1920 + column) * 4] = 0;
    }
    const auto jpeg = screenshot::scale_and_encode_jpeg(std::move(frame), {1920, 0, 82});
    ASSERT_TRUE(jpeg) << jpeg.error();
    ASSERT_NO_FATAL_FAILURE(store_own_frame(
        *jpeg, {.timestamp_ms = start + i * 5000,
                .number = 1000 + i,
                .trigger = i == 0 ? total_recall::CaptureTrigger::app_switch : total_recall::CaptureTrigger::click,
                .capture_role = i == 0 ? "anchor" : "interaction",
                .width = 1920,
                .height = 1080}));
  }
  const std::string id = own_name + ":" + std::to_string(start);

  test::RunningChild app({ORVANE_EXECUTABLE}, environment());
  ASSERT_TRUE(status_becomes(id, "completed", 60s))
      << stored_text() << app.output();
  const std::string first_request = model.requests().at(0).body;
  std::size_t images = 0;
  for (std::size_t at = first_request.find("data:image/jpeg;base64,"); at != std::string::npos;
       at = first_request.find("data:image/jpeg;base64,", at + 1))
    ++images;
  EXPECT_GT(images, 0u);
  EXPECT_LT(images, 16u);
  std::string detail;
  for (const auto& [name, run] : runs()) {
    if (run["status"] == "completed") detail = run["steps"][2]["detail"];
  }
  EXPECT_EQ(detail, "向视觉模型提交 " + std::to_string(images) + " 张图片（模型上下文容量不足，另有 " +
                        std::to_string(16 - images) + " 张未提交）")
      << stored_text();
  EXPECT_EQ(app.stop(SIGTERM, 30s), 0) << app.output();
}

}  // namespace total_recall_restart_test
}  // namespace orvane
