// Skip counting on a virtual clock: the log summary, batches of 25 skips or
// 60 seconds into the day's file, and counts kept across a failed flush.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/atomic_file_faults.h"
#include "log/log.h"
#include "store_fixture.h"
#include "support/scoped_time_zone.h"
#include "total_recall/observer/capture_skip_stats.h"
#include "total_recall/skip_stats_file.h"

namespace orvane::total_recall {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;


class CaptureSkipStatsTest : public ::testing::Test {
 protected:
  void skip(CaptureTrigger trigger, CaptureSkipReason reason, int times = 1) {
    for (int i = 0; i < times; ++i) record_capture_skip(stats, trigger, reason, target);
  }
  // The day's entries as the file holds them; none without a file.
  std::optional<std::vector<TotalRecallSkipStatEntry>> file_entries() {
    if (!fs::exists(skip_stats_file_path(config.path(), "2024-05-01"))) return std::nullopt;
    return read_skip_stats(config.path(), "2024-05-01").value().entries;
  }

  orvane::test::ScopedTimeZone zone{"UTC0"};
  orvane::test::TempDir config;
  core::ManualClock clock{std::chrono::system_clock::time_point(std::chrono::milliseconds(fixture::kMay1Noon))};
  Result<fs::path> config_dir = config.path();
  SkipFlushTarget target{clock, [this] { return config_dir; }};
  CaptureSkipStats stats;
};

TEST_F(CaptureSkipStatsTest, TwentyFiveSkipsMakeOneBatch) {
  log::Capture log;
  skip(CaptureTrigger::click, CaptureSkipReason::low_diff);
  // The first skip logs at once and starts the window without writing.
  EXPECT_EQ(log.messages(), std::vector<std::string>{"[TotalRecall] capture skip stats after Click: Click/low_diff=1"});
  skip(CaptureTrigger::click, CaptureSkipReason::low_diff, 20);
  skip(CaptureTrigger::typing_pause, CaptureSkipReason::duplicate_frame, 3);
  clock.advance(59s);
  EXPECT_FALSE(file_entries());  // 24 skips within a minute
  skip(CaptureTrigger::typing_pause, CaptureSkipReason::duplicate_frame);
  EXPECT_EQ(file_entries(), (std::vector<TotalRecallSkipStatEntry>{
                                {CaptureTrigger::typing_pause, "duplicate_frame", 4},
                                {CaptureTrigger::click, "low_diff", 21}}));
  EXPECT_TRUE(stats.pending_counts.empty());
  EXPECT_EQ(stats.logged_counts.size(), 2u);  // the totals stay
}

TEST_F(CaptureSkipStatsTest, ASkipAMinuteLaterFlushesBoth) {
  skip(CaptureTrigger::idle, CaptureSkipReason::queue_busy);
  clock.advance(61s);
  EXPECT_FALSE(file_entries());
  skip(CaptureTrigger::idle, CaptureSkipReason::queue_busy);
  EXPECT_EQ(file_entries(), (std::vector<TotalRecallSkipStatEntry>{{CaptureTrigger::idle, "queue_busy", 2}}));
}

TEST_F(CaptureSkipStatsTest, AFailedFlushKeepsItsCountsForTheNext) {
  log::Capture log;
  config_dir = fail("no home");
  skip(CaptureTrigger::click, CaptureSkipReason::low_diff, 25);
  const auto messages = log.messages();
  EXPECT_NE(std::find(messages.begin(), messages.end(), "[TotalRecall] failed to flush skip stats: no home"),
            messages.end());
  EXPECT_EQ(stats.pending_counts.at({CaptureTrigger::click, CaptureSkipReason::low_diff}), 25u);

  // The restored counts already make 25: the next skip flushes again, and fails to write.
  config_dir = config.path();
  {
    core::ScopedAtomicWriteFault fault(core::AtomicWriteStep::write);
    skip(CaptureTrigger::click, CaptureSkipReason::low_diff);
  }
  EXPECT_FALSE(file_entries());
  const auto later = log.messages();
  EXPECT_TRUE(std::any_of(later.begin(), later.end(), [](const std::string& line) {
    return line.starts_with("[TotalRecall] failed to write skip stats: ");
  }));
  skip(CaptureTrigger::app_switch, CaptureSkipReason::tiny_frame);
  EXPECT_EQ(file_entries(), (std::vector<TotalRecallSkipStatEntry>{{CaptureTrigger::app_switch, "tiny_frame", 1},
                                                                    {CaptureTrigger::click, "low_diff", 26}}));
}

TEST_F(CaptureSkipStatsTest, TheSummaryListsTheTotalsSinceStart) {
  skip(CaptureTrigger::click, CaptureSkipReason::low_diff, 30);
  skip(CaptureTrigger::typing_pause, CaptureSkipReason::duplicate_frame, 4);
  clock.advance(60s);
  log::Capture log;
  skip(CaptureTrigger::typing_pause, CaptureSkipReason::duplicate_frame);
  ASSERT_EQ(log.messages().size(), 1u);
  const std::string line = log.messages()[0];
  EXPECT_TRUE(line.starts_with("[TotalRecall] capture skip stats after TypingPause: ")) << line;
  EXPECT_NE(line.find("Click/low_diff=30"), std::string::npos) << line;
  EXPECT_NE(line.find("TypingPause/duplicate_frame=5"), std::string::npos) << line;
  EXPECT_EQ(std::count(line.begin(), line.end(), '='), 2) << line;
}

TEST_F(CaptureSkipStatsTest, RestoringDropsUnknownReasons) {
  restore_pending_skip_counts(stats, {{CaptureTrigger::click, "low_diff", 3},
                                      {CaptureTrigger::click, "later_reason", 5},
                                      {CaptureTrigger::idle, "queue_busy", std::numeric_limits<std::uint64_t>::max()}});
  EXPECT_EQ(stats.pending_counts.size(), 2u);
  EXPECT_EQ(stats.pending_counts.at({CaptureTrigger::click, CaptureSkipReason::low_diff}), 3u);
  EXPECT_EQ(stats.skips_since_flush, std::numeric_limits<std::uint64_t>::max());  // saturated
}

}  // namespace
}  // namespace orvane::total_recall
