// A day's skip-statistics file: batches merged by trigger and trimmed
// reason, written in trigger order, created by any non-empty batch, and a
// damaged file set aside instead of failing every later batch.
#include <gtest/gtest.h>

#include "core/atomic_file_faults.h"
#include "store_fixture.h"
#include "support/scoped_time_zone.h"
#include "total_recall/skip_stats_file.h"
#include "total_recall/store_root.h"

namespace orvane::total_recall {
namespace {

namespace fs = std::filesystem;


using Batch = std::vector<TotalRecallSkipStatEntry>;

TEST(TotalRecallSkipStatsFile, BatchesMergeIntoOneEntryPerTriggerAndReason) {
  // The file's date is a local day, so the zone is fixed to keep kMay1Noon on 2024-05-01 wherever
  // the test runs.
  orvane::test::ScopedTimeZone zone("UTC0");
  orvane::test::TempDir config;
  ASSERT_TRUE(write_skip_stats(config.path(), fixture::kMay1Noon,
                               Batch{{CaptureTrigger::click, "low_diff", 2}, {CaptureTrigger::idle, "queue_busy", 1}}));
  // One second later is still the same day, so this batch merges into the first one's file. "
  // low_diff " trims to the stored reason and makes 2 + 3 = 5, while the blank reason and the zero
  // count leave no entry.
  ASSERT_TRUE(write_skip_stats(config.path(), fixture::kMay1Noon + 1000,
                               Batch{{CaptureTrigger::click, "  low_diff ", 3},
                                     {CaptureTrigger::app_switch, "queue_busy", 4},
                                     {CaptureTrigger::click, "duplicate_frame", 1},
                                     {CaptureTrigger::click, "   ", 9},
                                     {CaptureTrigger::click, "tiny_frame", 0}}));
  const auto stats = read_skip_stats(config.path(), "2024-05-01");
  ASSERT_TRUE(stats) << stats.error();
  // queue_busy appears twice because the trigger is part of the key. Under one trigger the reasons
  // are sorted too, so duplicate_frame comes before low_diff although it arrived later.
  EXPECT_EQ(*stats, (TotalRecallSkipStats{"2024-05-01",
                                          {{CaptureTrigger::app_switch, "queue_busy", 4},
                                           {CaptureTrigger::click, "duplicate_frame", 1},
                                           {CaptureTrigger::click, "low_diff", 5},
                                           {CaptureTrigger::idle, "queue_busy", 1}}}));
}

TEST(TotalRecallSkipStatsFile, WhatABatchWrites) {
  orvane::test::ScopedTimeZone zone("UTC0");
  orvane::test::TempDir config;
  const fs::path file = skip_stats_file_path(config.path(), "2024-05-01");
  ASSERT_TRUE(write_skip_stats(config.path(), fixture::kMay1Noon, Batch{}));
  EXPECT_FALSE(fs::exists(file));
  // A day without a file reads as an empty day, not as an error.
  EXPECT_EQ(read_skip_stats(config.path(), "2024-05-01").value(), (TotalRecallSkipStats{"2024-05-01", {}}));

  // Every entry skipped still writes the day's file.
  ASSERT_TRUE(write_skip_stats(config.path(), fixture::kMay1Noon, Batch{{CaptureTrigger::click, "low_diff", 0}}));
  // Compared byte for byte, so the two-space indent and the missing final newline are part of the
  // format.
  EXPECT_EQ(orvane::test::read_file(file), "{\n  \"date\": \"2024-05-01\",\n  \"entries\": []\n}");

  // An interrupted write keeps the old file whole.
  {
    // The fault lasts only as long as this block, so it cannot reach later writes.
    core::ScopedAtomicWriteFault fault(core::AtomicWriteStep::write);
    EXPECT_FALSE(write_skip_stats(config.path(), fixture::kMay1Noon, Batch{{CaptureTrigger::click, "low_diff", 1}}));
  }
  EXPECT_EQ(orvane::test::read_file(file), "{\n  \"date\": \"2024-05-01\",\n  \"entries\": []\n}");
}

TEST(TotalRecallSkipStatsFile, ADamagedFileIsSetAsideAndTheDayStartsAfresh) {
  orvane::test::ScopedTimeZone zone("UTC0");
  orvane::test::TempDir config;
  const fs::path file = skip_stats_file_path(config.path(), "2024-05-01");
  // The text breaks off inside a key, as a half-written file would, and cannot be parsed.
  fixture::write_text_file(file, "{\"date\": \"2024-05-01\", \"entr");
  // Unlike a missing file, a damaged one is an error to a reader, so it cannot be mistaken for a
  // day without skips.
  EXPECT_FALSE(read_skip_stats(config.path(), "2024-05-01"));

  ASSERT_TRUE(write_skip_stats(config.path(), fixture::kMay1Noon, Batch{{CaptureTrigger::click, "low_diff", 2}}));
  // Only the new batch is counted; nothing is salvaged from the damaged text.
  EXPECT_EQ(read_skip_stats(config.path(), "2024-05-01").value(),
            (TotalRecallSkipStats{"2024-05-01", {{CaptureTrigger::click, "low_diff", 2}}}));
  fs::path aside = file;
  // The suffix goes after the full file name, since += on a path adds no separator. It carries the
  // batch's own time in milliseconds, which lets the test predict the name and find the damaged
  // bytes unchanged.
  aside += ".damaged-" + std::to_string(fixture::kMay1Noon);
  EXPECT_EQ(orvane::test::read_file(aside), "{\"date\": \"2024-05-01\", \"entr");
}

}  // namespace
}  // namespace orvane::total_recall
