#include "total_recall/observer/frame_capture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "log/log.h"
#include "observer_fixture.h"
#include "store_fixture.h"
#include "total_recall/observer/trigger_sources.h"
#include "total_recall/skip_stats_file.h"
#include "total_recall/store_paths.h"
#include "total_recall/store_root.h"

namespace orvane::total_recall {
namespace {

using namespace testing;
using enum CaptureTrigger;
namespace fs = std::filesystem;

const input::FocusInfo kChat = window_of("WeChat", 1, "Alice");

struct FrameCapture : ::testing::Test, ObserverFixture {
  std::vector<std::string> episode_updates;

  void SetUp() override {
    show(kChat);
    events.listen("total-recall-episode-updated",
                  [this](std::string_view payload) { episode_updates.emplace_back(payload); });
  }

  static std::optional<CaptureSkipReason> reason_of(const CaptureOutcome& outcome) {
    if (const auto* skipped = std::get_if<CaptureSkipped>(&outcome)) return skipped->reason;
    if (const auto* failed = std::get_if<CaptureFailed>(&outcome)) return failed->reason;
    return std::nullopt;
  }

  std::size_t pictures_on_disk() const {
    std::size_t count = 0;
    for (const char* folder : {"assets", "thumbs"}) {
      const fs::path dir = total_recall_root(home.path()) / folder;
      if (!fs::exists(dir)) continue;
      for (const auto& entry : fs::recursive_directory_iterator(dir)) count += entry.path().extension() == ".jpg";
    }
    return count;
  }

  static unsigned mode_of(const fs::path& path) {
    struct stat info{};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 0777;
  }
};

TEST_F(FrameCapture, AFirstFrameIsStoredPrivatelyWithItsEventEpisodeAndSegment) {
  const log::Capture log;
  const CaptureOutcome outcome = capture(kChat, click);
  ASSERT_TRUE(std::holds_alternative<CaptureStored>(outcome));
  const TotalRecallEvent& event = std::get<CaptureStored>(outcome).event;
  EXPECT_EQ(event.diff_score, 1.0);
  EXPECT_EQ(event.conversation_key, "WeChat:Alice");
  EXPECT_EQ(event.capture_role, "interaction");
  EXPECT_EQ(event.width, 400u);
  EXPECT_TRUE(event.screenshot_path.starts_with("memory/.total-recall/assets/"));

  const auto stored = load_total_recall_events(home.path(), 0);
  ASSERT_TRUE(stored);
  EXPECT_EQ(*stored, std::vector{event});
  EXPECT_EQ(added, std::vector{event});
  EXPECT_EQ(episode_updates.size(), 1u);
  EXPECT_EQ(segments.pending()->event_ids, std::vector{event.id});

  EXPECT_EQ(mode_of(total_recall_root(home.path())), 0700u);
  EXPECT_EQ(mode_of(home.path() / event.screenshot_path), 0600u);
  EXPECT_EQ(mode_of(home.path() / event.thumb_path), 0600u);
  EXPECT_EQ(mode_of(event_day_file_path(home.path(), event.timestamp_ms)), 0600u);
  // The title names the conversation: never above debug.
  for (const log::CapturedLine& line : log.lines()) {
    if (line.level <= log::Level::info) {
      EXPECT_THAT(line.message, ::testing::Not(::testing::HasSubstr("Alice"))) << line.message;
    }
  }
  EXPECT_THAT(log.messages(), ::testing::Contains("[TotalRecall] stored Click screenshot app=WeChat"));
}

TEST_F(FrameCapture, RejectsFramesThatAddNothing) {
  ASSERT_TRUE(std::holds_alternative<CaptureStored>(capture(kChat, click)));
  const CaptureOutcome again = capture(kChat, click);
  EXPECT_EQ(reason_of(again), CaptureSkipReason::duplicate_frame);
  EXPECT_EQ(std::get<CaptureSkipped>(again).diff_score, 0.0);

  struct Case {
    std::uint32_t width, height;
    std::optional<CaptureSkipReason> reason;
  };
  const Case sizes[] = {{400, 119, CaptureSkipReason::tiny_frame},
                        {120, 120, std::nullopt},
                        {0, 300, CaptureSkipReason::tiny_frame},
                        {400, 0, CaptureSkipReason::tiny_frame}};
  for (const auto& size : sizes) {
    repaint(1, size.width, size.height);
    EXPECT_EQ(reason_of(capture(kChat, window_focus)), size.reason) << size.width << "x" << size.height;
  }
  desktop.window_pictures[1] = screenshot::testing::solid(400, 300, 1, 1, 1);
  EXPECT_EQ(reason_of(capture(kChat, window_focus)), CaptureSkipReason::mostly_black);
}

TEST_F(FrameCapture, RepeatedAnchorsAndTheEnterAfterAPasteAreSkipped) {
  ASSERT_TRUE(std::holds_alternative<CaptureStored>(capture(kChat, window_focus)));
  runtime.advance(14s);
  EXPECT_EQ(reason_of(capture(kChat, app_switch)), CaptureSkipReason::low_diff) << "back within 15 s";
  runtime.advance(16s);
  EXPECT_TRUE(std::holds_alternative<CaptureStored>(capture(kChat, app_switch))) << "16 s later it is an anchor again";

  repaint(1);
  ASSERT_TRUE(std::holds_alternative<CaptureStored>(capture(kChat, voice_input_paste)));
  runtime.advance(3s);
  // The paste frame again: the comparer changed meanwhile, the hash did not.
  repaint(1);
  (void)capture(kChat, window_focus);
  desktop.window_pictures[1] = screenshot::testing::solid(400, 300, static_cast<std::uint8_t>(shade - 40), 128, 128);
  const CaptureOutcome enter = capture(kChat, enter_send);
  EXPECT_EQ(reason_of(enter), CaptureSkipReason::duplicate_frame);
  EXPECT_GT(*std::get<CaptureSkipped>(enter).diff_score, 0.001);
}

TEST_F(FrameCapture, AFailedEpisodeStillStoresTheFrame) {
  ASSERT_TRUE(ensure_total_recall_dirs(home.path()));
  fixture::write_text_file(total_recall_root(home.path()) / "episodes", "not a folder");
  EXPECT_TRUE(std::holds_alternative<CaptureStored>(capture(kChat, click)));
  EXPECT_EQ(added.size(), 1u);
  EXPECT_TRUE(episode_updates.empty());
}

TEST_F(FrameCapture, FailuresLeaveNoPictureBehind) {
  struct Case {
    const char* what;
    std::function<void()> break_store;
    CaptureSkipReason reason;
  };
  const std::string day = total_recall_day_key(0);
  const fs::path root = total_recall_root(home.path());
  const Case cases[] = {
      {"thumbnail folder is a file", [&] { fixture::write_text_file(root / "thumbs" / day, "x"); },
       CaptureSkipReason::write_failed},
      {"event file is a folder", [&] { fs::create_directories(root / "events" / (day + ".jsonl")); },
       CaptureSkipReason::timeline_failed},
  };
  for (const auto& c : cases) {
    fs::remove_all(root);
    c.break_store();
    repaint(1);
    EXPECT_EQ(reason_of(capture(kChat, window_focus)), c.reason) << c.what;
    EXPECT_EQ(pictures_on_disk(), 0u) << c.what;
  }
  desktop.listing_failure = "no X";
  EXPECT_EQ(reason_of(capture(kChat, window_focus)), CaptureSkipReason::screenshot_failed);
  EXPECT_TRUE(added.empty());
}

TEST(CaptureRequests, ABusyQueueWritesOneQueueBusySkip) {
  test::TempDir home;
  core::runtime::Runtime runtime{{.worker_threads = 0}};
  const TriggerSources sources{runtime, std::make_shared<CaptureRequestQueue>(), std::make_shared<ScriptedHost>(),
                               [dir = home.path()]() -> Result<fs::path> { return dir; }, core::system_clock()};
  {
    auto held = sources.queue->hold_for_test();
    std::thread producer([&] { enqueue_capture_request(sources, enter_send, kChat); });
    producer.join();
  }
  enqueue_capture_request(sources, visual_change, kChat);
  const auto now_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  const auto stats = read_skip_stats(home.path(), total_recall_day_key(now_ms));
  ASSERT_TRUE(stats);
  EXPECT_EQ(stats->entries, (std::vector<TotalRecallSkipStatEntry>{{enter_send, "queue_busy", 1}}));
  EXPECT_TRUE(sources.queue->drain().empty()) << "neither the busy nor the legacy request waits";
}

}  // namespace
}  // namespace orvane::total_recall
