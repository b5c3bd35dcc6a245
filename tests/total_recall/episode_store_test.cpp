// The episode store's files: the stored episode's reading rules, day files
// kept sorted, the whole-store rewrite with its current episode, writes that
// an interruption leaves whole, and the one-time migration of the older
// layout.
#include <gtest/gtest.h>

#include "core/atomic_file_faults.h"
#include "episode_fixture.h"
#include "support/scoped_time_zone.h"
#include "total_recall/episodes/episode_operations.h"
#include "total_recall/episodes/legacy_migration.h"
#include "total_recall/event_store.h"

namespace orvane::total_recall {
namespace {

namespace fs = std::filesystem;
using fixture::kMay1Noon;
using fixture::stored_episode;

TEST(StoredEpisodeRecord, ReadingRules) {
  const StoredEpisode bare{"k:1", "k", " App ", 1, 2, {}, "learning", {}, {}, {}};
  struct Case {
    const char* text;
    bool reads;
  };
  const Case cases[] = {
      {R"({"id":"k:1","activity_key":"k","app":" App ","start_ms":1,"end_ms":2,"event_ids":[],)"
       R"("status":"learning"})",
       true},
      {R"({"id":"k:1","activity_key":"k","app":" App ","start_ms":1,"end_ms":2,"event_ids":[],"status":"learning",)"
       R"("closed_reason":null,"run_id":null,"summary_uri":null,"extra":{"a":[1]}})", true},
      {R"(["k:1","k"," App ",1,2,[],"learning"])", true},
      {R"(["k:1","k"," App ",1,2,[],"learning",null,null,null])", true},
      {R"({"id":"k:1","activity_key":"k","app":" App ","start_ms":1,"end_ms":2,"status":"learning"})", false},
      {R"({"id":"k:1","activity_key":"k","app":" App ","start_ms":1.0,"end_ms":2,"event_ids":[],"status":"x"})", false},
      {R"(["k:1","k"," App ",1,2,[]])", false},
  };
  for (const auto& c : cases) {
    const auto read = json::read_text<StoredEpisode>(c.text);
    EXPECT_EQ(read.has_value(), c.reads) << c.text;
    if (read) {
      EXPECT_EQ(*read, bare) << c.text;
    }
  }
  EXPECT_EQ(json::write_compact(bare),
            R"({"id":"k:1","activity_key":"k","app":" App ","start_ms":1,"end_ms":2,"event_ids":[],)"
            R"("status":"learning"})");
}

struct EpisodeStore : ::testing::Test {
  orvane::test::ScopedTimeZone zone{"UTC0"};
  orvane::test::TempDir config;
};

TEST_F(EpisodeStore, DayFilesStaySortedAndTheArchiveReplacesInPlace) {
  EXPECT_EQ(load_archived_episodes(config.path()).value(), std::vector<StoredEpisode>{});
  fixture::write_text_file(episode_day_file_path(config.path(), kMay1Noon), "  \n\r\n");
  EXPECT_EQ(load_archived_episodes(config.path()).value(), std::vector<StoredEpisode>{});

  const auto late = stored_episode("b", kMay1Noon + 50, kMay1Noon + 60, "open");
  const auto tie1 = stored_episode("c", kMay1Noon + 10, kMay1Noon + 10, "closed");
  const auto tie2 = stored_episode("d", kMay1Noon + 10, kMay1Noon + 10, "closed");
  for (const auto& episode : {late, tie1, tie2}) ASSERT_TRUE(archive_episode(config.path(), episode));
  auto replaced = late;
  replaced.start_ms = kMay1Noon;  // same day, now first
  replaced.event_ids = {"e"};
  ASSERT_TRUE(archive_episode(config.path(), replaced));
  EXPECT_EQ(load_archived_episodes(config.path()).value(), (std::vector<StoredEpisode>{replaced, tie1, tie2}));
  ASSERT_TRUE(archive_episode(config.path(), stored_episode("next-day", kMay1Noon + 86'400'000, 0, "closed")));
  EXPECT_EQ(fixture::day_files_of(config.path()).size(), 2u);
  EXPECT_EQ(fixture::day_files_of(config.path())[1].first, "2024-05-02.jsonl");
}

// A day file as the store writes it reads and is written back byte for byte,
// by recording's archive and by a rewrite of the whole store, and listing
// and reading it change nothing.
TEST_F(EpisodeStore, ADayFileRoundTripsByteForByte) {
  const std::string day =
      R"({"id":"WeChat:1714564800000","activity_key":"WeChat","app":" 微信 ","start_ms":1714564800000,)"
      R"("end_ms":1714564860000,"event_ids":["tr_1714564800000_0a1b2c3d","tr_1714564860000_4e5f6a7b"],)"
      R"("status":"completed","closed_reason":"boundary","run_id":"run-1","summary_uri":"recall://summary/a\"b"})"
      "\n"
      R"({"id":"Code:1714568400000","activity_key":"Code","app":"Code","start_ms":1714568400000,)"
      R"("end_ms":1714568400000,"event_ids":[],"status":"open"})"
      "\n";
  const fs::path path = episode_day_file_path(config.path(), kMay1Noon);
  fixture::write_text_file(path, day);
  ASSERT_TRUE(write_legacy_migration_marker(config.path()));
  auto episodes = load_archived_episodes(config.path());
  ASSERT_TRUE(episodes && episodes->size() == 2u);
  ASSERT_TRUE(list_episode_summaries(config.path(), 0));
  ASSERT_TRUE(load_episode_with_events(config.path(), "Code:1714568400000"));
  EXPECT_EQ(orvane::test::read_file(path), day);
  ASSERT_TRUE(archive_episode(config.path(), (*episodes)[0]));
  EXPECT_EQ(orvane::test::read_file(path), day);
  ASSERT_TRUE(rewrite_episode_store(config.path(), *episodes));
  EXPECT_EQ(orvane::test::read_file(path), day);
  EXPECT_EQ(fixture::current_json(config.path()), json::write_compact((*episodes)[1]));
}

TEST_F(EpisodeStore, ARewriteLeavesOneFilePerDayAndTheNewestOpenEpisodeCurrent) {
  ASSERT_TRUE(archive_episode(config.path(), stored_episode("old", kMay1Noon - 86'400'000, 0, "closed")));
  fixture::write_text_file(episodes_dir(config.path()) / "notes.JSONL", "kept");
  const auto first = stored_episode("x", kMay1Noon, kMay1Noon + 5, "open");
  const auto second = stored_episode("y", kMay1Noon + 1, kMay1Noon + 5, "open");
  ASSERT_TRUE(rewrite_episode_store(config.path(), {first, second, second}));
  EXPECT_EQ(fixture::day_files_of(config.path()),
            (std::vector<std::pair<std::string, std::string>>{
                {"2024-05-01.jsonl", json::write_compact(first) + "\n" + json::write_compact(second) + "\n" +
                                         json::write_compact(second) + "\n"}}));
  EXPECT_EQ(fixture::current_json(config.path()), json::write_compact(second));  // later of equal end_ms

  ASSERT_TRUE(rewrite_episode_store(config.path(), {}));
  EXPECT_TRUE(fixture::day_files_of(config.path()).empty());
  EXPECT_EQ(fixture::current_json(config.path()), "(none)");
  EXPECT_TRUE(fs::exists(episodes_dir(config.path()) / "notes.JSONL"));
}

// Each failing step of an atomic write leaves every file as it was; the
// retried rewrite then completes.
TEST_F(EpisodeStore, AnInterruptedRewriteLeavesTheOldFilesWhole) {
  const auto monday = stored_episode("mon", kMay1Noon, kMay1Noon, "closed", {"e1"});
  const auto tuesday = stored_episode("tue", kMay1Noon + 86'400'000, kMay1Noon + 86'400'000, "open", {"e2"});
  ASSERT_TRUE(rewrite_episode_store(config.path(), {monday, tuesday}));
  const auto before = fixture::day_files_of(config.path());
  const std::string current_before = fixture::current_json(config.path());
  auto moved = tuesday;
  moved.start_ms = kMay1Noon + 2 * 86'400'000LL;
  for (const auto step : {core::AtomicWriteStep::create_temp, core::AtomicWriteStep::write,
                          core::AtomicWriteStep::sync, core::AtomicWriteStep::replace}) {
    {
      core::ScopedAtomicWriteFault fault(step);
      EXPECT_FALSE(rewrite_episode_store(config.path(), {moved}));
    }
    EXPECT_EQ(fixture::day_files_of(config.path()), before) << static_cast<int>(step);
    EXPECT_EQ(fixture::current_json(config.path()), current_before);
    EXPECT_EQ(load_archived_episodes(config.path()).value(), (std::vector<StoredEpisode>{monday, tuesday}));
  }
  ASSERT_TRUE(rewrite_episode_store(config.path(), {moved}));
  EXPECT_EQ(load_archived_episodes(config.path()).value(), std::vector<StoredEpisode>{moved});
}

TEST_F(EpisodeStore, TheOlderLayoutIsMigratedOnce) {
  fs::copy(orvane::test::fixture_path("total_recall/legacy_layout"), config.path(), fs::copy_options::recursive);
  const std::int64_t t = kMay1Noon;
  auto legacy = [](std::string id, std::int64_t start, std::int64_t end, std::vector<std::string> ids,
                   std::string status, std::optional<std::string> run_id, std::string summary_uri) {
    StoredEpisode episode{std::move(id),     "",  "", start, end, std::move(ids), std::move(status),
                          "legacy_learning_artifact", std::move(run_id), std::move(summary_uri)};
    episode.activity_key = episode.id.substr(0, episode.id.rfind(':'));
    episode.app = episode.activity_key;
    return episode;
  };
  auto backfill = [](std::vector<std::string> ids, std::int64_t start, std::int64_t end) {
    StoredEpisode episode{"WeChat:" + std::to_string(start), "WeChat", "WeChat", start, end, std::move(ids), "closed",
                          "legacy_backfill", {}, {}};
    return episode;
  };
  const std::vector<StoredEpisode> expected{
      legacy("WeChat:1714564800000", t, t + 1000, {"w1", "w2"}, "failed", "run-a", "recall://summary/alpha"),
      backfill({"w3", "w4"}, t + 2000, t + 122000),  // two minutes apart
      legacy("Lark:1714565000000", t + 200000, t + 210000, {"l1", "l2"}, "completed", {},
             "recall://summary/beta-notes.md"),
      // Its run's input_stats lack events_total: the run counts and limits nothing.
      legacy("Code:1714565100000", t + 300000, t + 300000, {"c1"}, "failed", "run-e", "recall://summary/epsilon"),
      backfill({"w5"}, t + 362000, t + 362000),  // four minutes after w4
      backfill({"w6"}, t + 402000, t + 402000),  // a window focus 40 s after w5
  };
  EXPECT_EQ(load_episode_store(config.path()).value(), expected);
  EXPECT_EQ(load_archived_episodes(config.path()).value(), expected);
  EXPECT_EQ(orvane::test::read_file(legacy_migration_marker_path(config.path())), "{\"version\":1}\n");
  EXPECT_EQ(fs::file_size(legacy_migration_marker_path(config.path())), 14u);

  ASSERT_TRUE(append_total_recall_event(config.path(), fixture::make_event("late", t + 900000)));
  EXPECT_EQ(load_episode_store(config.path()).value(), expected);
}

TEST_F(EpisodeStore, AMigrationWithoutEventsOnlyWritesTheMarker) {
  const auto stored = stored_episode("a", kMay1Noon, kMay1Noon, "closed", {"gone"});
  ASSERT_TRUE(archive_episode(config.path(), stored));
  const auto before = fixture::day_files_of(config.path());
  EXPECT_EQ(load_episode_store(config.path()).value(), std::vector<StoredEpisode>{stored});
  EXPECT_EQ(fixture::day_files_of(config.path()), before);
  EXPECT_TRUE(legacy_migration_done(config.path()));
}

}  // namespace
}  // namespace orvane::total_recall
