// Recording events into episodes by the boundary rule, closing and status
// changes, listing and reading joined with the events, removal, the
// front end's payloads, and damaged files that must not stop recording.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "episode_fixture.h"
#include "support/scoped_time_zone.h"
#include "total_recall/episodes/episode_operations.h"
#include "total_recall/episodes/legacy_migration.h"
#include "total_recall/event_store.h"

namespace orvane::total_recall {
namespace {

namespace fs = std::filesystem;
using fixture::activity_event;
using fixture::kMay1Noon;
using fixture::stored_episode;

struct EpisodeOperations : ::testing::Test {
  Result<EpisodeEventUpdate> record(const TotalRecallEvent& event) {
    return record_event_in_episode(config.path(), event);
  }
  StoredEpisode only_stored(std::string_view id) {
    auto episodes = load_archived_episodes(config.path());
    EXPECT_TRUE(episodes) << episodes.error();
    for (auto& episode : *episodes) {
      if (episode.id == id) return episode;
    }
    ADD_FAILURE() << "no episode " << id;
    return {};
  }

  orvane::test::ScopedTimeZone zone{"UTC0"};
  orvane::test::TempDir config;
};

TEST_F(EpisodeOperations, TheFirstEventOpensAnEpisodeNamedByItsActivityAndTime) {
  const auto update = record(activity_event("e1", kMay1Noon, " WeChat :Chat A"));
  ASSERT_TRUE(update) << update.error();
  const StoredEpisode expected{"WeChat:1714564800000", "WeChat", "WeChat", kMay1Noon, kMay1Noon, {"e1"}, "open",
                               {},                     {},       {}};
  EXPECT_EQ(update->episode, expected);
  EXPECT_FALSE(update->closed_episode);
  EXPECT_EQ(fixture::current_json(config.path()), json::write_compact(expected));
  EXPECT_EQ(fixture::day_files_of(config.path()),
            (std::vector<std::pair<std::string, std::string>>{
                {"2024-05-01.jsonl", json::write_compact(expected) + "\n"}}));
}

TEST_F(EpisodeOperations, TheBoundaryRule) {
  struct Case {
    const char* name;
    std::int64_t gap_ms;
    CaptureTrigger trigger;
    const char* conversation_key;
    bool joins;
  };
  const Case cases[] = {
      {"three minutes", 180000, CaptureTrigger::click, "WeChat:A", true},
      {"one more ms", 180001, CaptureTrigger::click, "WeChat:A", false},
      {"focus under 30 s", 29999, CaptureTrigger::window_focus, "WeChat:B", true},
      {"focus at 30 s", 30000, CaptureTrigger::window_focus, "WeChat:B", false},
      {"another activity", 1, CaptureTrigger::click, "Lark:A", false},
      {"an older event", -5000, CaptureTrigger::click, "WeChat:A", true},
  };
  for (const auto& c : cases) {
    orvane::test::TempDir dir;
    ASSERT_TRUE(record_event_in_episode(dir.path(), activity_event("first", kMay1Noon, "WeChat:A")));
    const auto next = activity_event("next", kMay1Noon + c.gap_ms, c.conversation_key, c.trigger);
    const auto update = record_event_in_episode(dir.path(), next);
    ASSERT_TRUE(update) << c.name << ": " << update.error();
    EXPECT_EQ(update->episode.id == "WeChat:1714564800000", c.joins) << c.name;
    EXPECT_EQ(update->episode.end_ms, kMay1Noon + c.gap_ms) << c.name;
    if (c.joins) {
      EXPECT_EQ(update->episode.event_ids, (std::vector<std::string>{"first", "next"})) << c.name;
      EXPECT_FALSE(update->closed_episode) << c.name;
      continue;
    }
    EXPECT_EQ(update->episode.start_ms, kMay1Noon + c.gap_ms) << c.name;
    EXPECT_EQ(update->closed_episode, (ClosedEpisode{"WeChat:1714564800000", "closed", "boundary", kMay1Noon}))
        << c.name;
    auto stored = load_archived_episodes(dir.path());
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->size(), 2u) << c.name;
    EXPECT_EQ((*stored)[0].status, "closed") << c.name;
    EXPECT_EQ((*stored)[0].closed_reason, "boundary") << c.name;
  }
}

TEST_F(EpisodeOperations, RecordingOneEventTwiceListsItOnce) {
  ASSERT_TRUE(record(activity_event("e1", kMay1Noon + 5000, "WeChat:A")));
  ASSERT_TRUE(record(activity_event("e2", kMay1Noon + 9000, "WeChat:A")));
  const auto again = record(activity_event("e1", kMay1Noon + 5000, "WeChat:A"));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->episode.event_ids, (std::vector<std::string>{"e1", "e2"}));
  EXPECT_EQ(again->episode.end_ms, kMay1Noon + 5000);
}

TEST_F(EpisodeOperations, WithoutCurrentJsonTheNewestOpenEpisodeContinues) {
  ASSERT_TRUE(archive_episode(config.path(), stored_episode("WeChat:1", kMay1Noon, kMay1Noon + 2000, "open")));
  ASSERT_TRUE(archive_episode(config.path(), stored_episode("WeChat:2", kMay1Noon + 100, kMay1Noon + 1000, "open")));
  const auto update = record(activity_event("e", kMay1Noon + 3000, "WeChat:A"));
  ASSERT_TRUE(update) << update.error();
  EXPECT_EQ(update->episode.id, "WeChat:1");
  EXPECT_EQ(only_stored("WeChat:2").status, "open");
}

TEST_F(EpisodeOperations, ClosingAndStatusChanges) {
  auto closed = stored_episode("WeChat:1", kMay1Noon, kMay1Noon + 10, "closed");
  closed.closed_reason = "boundary";
  closed.run_id = "run-1";
  ASSERT_TRUE(archive_episode(config.path(), closed));
  ASSERT_TRUE(archive_episode(config.path(), stored_episode("WeChat:2", kMay1Noon + 20, kMay1Noon + 30, "open")));
  ASSERT_TRUE(archive_episode(config.path(), stored_episode("WeChat:3", kMay1Noon + 40, kMay1Noon + 50, "open")));
  ASSERT_TRUE(record(activity_event("e", kMay1Noon + 60, "WeChat:A")));  // joins WeChat:3, the current one

  ASSERT_TRUE(close_episode(config.path(), "WeChat:1", "manual_learning"));
  EXPECT_EQ(only_stored("WeChat:1").status, "closed");
  EXPECT_EQ(only_stored("WeChat:1").closed_reason, "manual_learning");

  ASSERT_TRUE(close_episode(config.path(), "WeChat:3", "manual_learning"));
  EXPECT_EQ(only_stored("WeChat:3").status, "closed");
  EXPECT_EQ(fixture::current_json(config.path()), json::write_compact(only_stored("WeChat:2")));
  ASSERT_TRUE(close_episode(config.path(), "WeChat:2", "manual_learning"));
  EXPECT_EQ(fixture::current_json(config.path()), "(none)");

  ASSERT_TRUE(update_episode_status(config.path(), "WeChat:1", "completed", std::nullopt, "recall://summary/s.md"));
  EXPECT_EQ(only_stored("WeChat:1").status, "completed");
  EXPECT_EQ(only_stored("WeChat:1").run_id, "run-1");
  EXPECT_EQ(only_stored("WeChat:1").summary_uri, "recall://summary/s.md");

  const auto before = fixture::day_files_of(config.path());
  EXPECT_TRUE(close_episode(config.path(), "missing", "x"));
  EXPECT_TRUE(update_episode_status(config.path(), "missing", "x", "r", std::nullopt));
  EXPECT_EQ(fixture::day_files_of(config.path()), before);
}

TEST_F(EpisodeOperations, ListingReadingAndRemovalJoinTheEvents) {
  for (const auto& event : {activity_event("a2", kMay1Noon + 2000, "WeChat:A"),
                            activity_event("a1", kMay1Noon + 1000, "WeChat:A"),
                            activity_event("b1", kMay1Noon + 5000, "Lark:B"),
                            activity_event("c1", kMay1Noon + 9000, "Code:C")}) {
    ASSERT_TRUE(append_total_recall_event(config.path(), event));
    ASSERT_TRUE(record(event));
  }
  // Lark's event went away with its screenshot.
  const std::string lark_id = "b1";
  ASSERT_EQ(delete_total_recall_events(config.path(), std::span(&lark_id, 1), "Lark:1714564805000").value(), 1u);

  auto all = list_episode_summaries(config.path(), 0);
  ASSERT_TRUE(all) << all.error();
  ASSERT_EQ(all->size(), 3u);
  EXPECT_EQ((*all)[0].id, "Code:1714564809000");
  const TotalRecallEpisode& wechat = (*all)[2];
  EXPECT_EQ(wechat.event_ids, (std::vector<std::string>{"a1", "a2"}));  // by time, not recording order
  EXPECT_EQ(wechat.start_ms, kMay1Noon + 1000);  // widened to the earlier event
  EXPECT_EQ(wechat.end_ms, kMay1Noon + 2000);
  EXPECT_EQ(fixture::ids_of(wechat.events), (std::vector<std::string>{"a1", "a2"}));
  const TotalRecallEpisode& lark = (*all)[1];
  EXPECT_TRUE(lark.events.empty());
  EXPECT_EQ(lark.event_ids, (std::vector<std::string>{"b1"}));
  EXPECT_EQ(lark.start_ms, kMay1Noon + 5000);

  auto two = list_episode_summaries(config.path(), 2);
  ASSERT_TRUE(two);
  ASSERT_EQ(two->size(), 2u);
  EXPECT_EQ((*two)[1].id, "Lark:1714564805000");

  EXPECT_EQ(load_episode_with_events(config.path(), "WeChat:1714564802000").value(), wechat);
  EXPECT_EQ(load_episode_with_events(config.path(), "WeChat").value(), std::nullopt);

  const auto before = fixture::day_files_of(config.path());
  EXPECT_EQ(remove_episode_from_store(config.path(), "missing").value(), std::nullopt);
  EXPECT_EQ(fixture::day_files_of(config.path()), before);
  EXPECT_EQ(remove_episode_from_store(config.path(), "Code:1714564809000").value(),
            std::optional(std::vector<std::string>{"c1"}));
  EXPECT_EQ(list_episode_summaries(config.path(), 0).value().size(), 2u);
  EXPECT_EQ(fixture::current_json(config.path()), "(none)");  // the removed one was current
}

// Captured ids carry their time, so listing and reading look only at the day
// files those times name; they must give what joining the whole store gives,
// for episodes past midnight, after the time zone moved the day boundaries,
// and with one id stored twice (the later in the loader's order counts).
TEST_F(EpisodeOperations, ListingAndReadingByDayFilesGiveWhatTheWholeStoreGives) {
  constexpr std::int64_t kHour = 3'600'000;
  std::vector<TotalRecallEvent> events;
  for (int i = 0; i < 40; ++i) {
    // Two bursts a day over four days, the last of each day just before midnight.
    const std::int64_t at = kMay1Noon + (i / 10) * 24 * kHour + (i % 10 < 5 ? 0 : 11 * kHour + 50 * 60'000) +
                            (i % 5) * 60'000;
    events.push_back(activity_event("tr_" + std::to_string(at) + "_0000" + std::to_string(10 + i), at,
                                    i % 10 < 5 ? "WeChat:A" : "Lark:B"));
  }
  TotalRecallEvent twice = events[12];
  twice.window = "stored again";
  events.push_back(twice);
  for (const auto& event : events) {
    ASSERT_TRUE(append_total_recall_event(config.path(), event));
    ASSERT_TRUE(record(event));
  }
  ASSERT_TRUE(write_legacy_migration_marker(config.path()));

  orvane::test::ScopedTimeZone moved{"UTC-9"};
  auto whole = load_total_recall_events(config.path(), 0);
  auto stored = load_episode_store(config.path());
  ASSERT_TRUE(whole && stored);
  const auto index = index_events_by_id(std::move(*whole));
  std::vector<TotalRecallEpisode> expected;
  for (const auto& episode : *stored) expected.push_back(join_episode_events(episode, index));
  std::stable_sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) { return a.end_ms > b.end_ms; });
  ASSERT_EQ(expected.size(), 9u);  // the event stored again opened one of its own

  auto listed = list_episode_summaries(config.path(), 0);
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_EQ(*listed, expected);
  auto page = list_episode_summaries(config.path(), 3);
  ASSERT_TRUE(page) << page.error();
  EXPECT_EQ(*page, std::vector(expected.begin(), expected.begin() + 3));
  for (const auto& episode : expected) {
    auto read = load_episode_with_events(config.path(), episode.id);
    ASSERT_TRUE(read && *read) << episode.id;
    EXPECT_EQ(**read, episode);
  }
  EXPECT_EQ(load_episode_with_events(config.path(), "WeChat:1").value(), std::nullopt);
}

// Visiting joins a page of episodes at a time: across pages it hands over
// what the listing gives, in its order, and stops when asked to.
TEST_F(EpisodeOperations, VisitingPageByPageGivesTheListingAndStopsWhenAsked) {
  std::vector<StoredEpisode> episodes;
  for (int e = 0; e < 120; ++e) {
    const std::int64_t at = kMay1Noon + e * 3'600'000LL;
    std::vector<std::string> ids;
    for (int i = 0; i < 2; ++i) {
      const auto event = activity_event("tr_" + std::to_string(at + i) + "_00" + std::to_string(1000 + 2 * e + i),
                                        at + i, "WeChat:A");
      ASSERT_TRUE(append_total_recall_event(config.path(), event));
      ids.push_back(event.id);
    }
    // Some episodes end later than they sort by start.
    episodes.push_back(stored_episode("WeChat:" + std::to_string(at), at, at + (e % 7) * 7'200'000LL, "closed", ids));
  }
  ASSERT_TRUE(rewrite_episode_store(config.path(), episodes));
  ASSERT_TRUE(write_legacy_migration_marker(config.path()));

  auto listed = list_episode_summaries(config.path(), 0);
  ASSERT_TRUE(listed) << listed.error();
  std::vector<TotalRecallEpisode> visited;
  ASSERT_TRUE(visit_episode_summaries(config.path(), [&](TotalRecallEpisode episode) {
    visited.push_back(std::move(episode));
    return true;
  }));
  EXPECT_EQ(visited, *listed);
  EXPECT_EQ(visited.back().events.size(), 2u);
  std::size_t seen = 0;
  ASSERT_TRUE(visit_episode_summaries(config.path(), [&](TotalRecallEpisode) { return ++seen < 3; }));
  EXPECT_EQ(seen, 3u);
}

TEST_F(EpisodeOperations, ThePayloadsOfTheFrontEnd) {
  const auto opened = record(activity_event("e1", kMay1Noon, "WeChat:A"));
  ASSERT_TRUE(opened);
  const std::string event_json = json::write_compact(opened->event);
  EXPECT_EQ(json::write_compact(episode_event_payload(*opened)),
            R"({"kind":"event","episode_id":"WeChat:1714564800000","activity_key":"WeChat","app":"WeChat",)"
            R"("start_ms":1714564800000,"end_ms":1714564800000,"event_ids":["e1"],"status":"open","event":)" +
                event_json + "}");

  const auto next = record(activity_event("e2", kMay1Noon + 1, "Lark:A"));
  ASSERT_TRUE(next);
  const std::string payload = json::write_compact(episode_event_payload(*next));
  EXPECT_TRUE(payload.ends_with(
      R"("closed_episode":{"id":"WeChat:1714564800000","status":"closed","closed_reason":"boundary",)"
      R"("end_ms":1714564800000}})"))
      << payload;

  auto episode = load_episode_with_events(config.path(), "Lark:1714564800001");
  ASSERT_TRUE(episode && *episode);
  EXPECT_EQ(json::write_compact(episode_snapshot_update(**episode)),
            R"({"kind":"snapshot","episode":{"id":"Lark:1714564800001","activity_key":"Lark","app":"WeChat",)"
            R"("start_ms":1714564800001,"end_ms":1714564800001,"event_ids":["e2"],"events":[],"status":"open"}})");
}

TEST_F(EpisodeOperations, ADamagedDayFileLineNeitherStopsRecordingNorGetsLost) {
  const fs::path day_file = episode_day_file_path(config.path(), kMay1Noon);
  const std::string damaged = R"({"id":"WeChat:1","activity_key":"WeChat")";
  fixture::write_text_file(day_file, damaged + "\n");
  ASSERT_TRUE(record(activity_event("e1", kMay1Noon, "WeChat:A")));
  ASSERT_TRUE(record(activity_event("e2", kMay1Noon + 1, "Lark:A")));
  auto listed = list_episode_summaries(config.path(), 0);
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_EQ(listed->size(), 2u);
  ASSERT_TRUE(remove_episode_from_store(config.path(), "Lark:1714564800001").value());
  EXPECT_NE(orvane::test::read_file(day_file).find(damaged + "\n"), std::string::npos);
  ASSERT_TRUE(remove_episode_from_store(config.path(), "WeChat:1714564800000").value());
  EXPECT_EQ(orvane::test::read_file(day_file), damaged + "\n");
}

TEST_F(EpisodeOperations, AGarbageCurrentJsonIsSetAsideAndRecordingGoesOn) {
  ASSERT_TRUE(record(activity_event("e1", kMay1Noon, "WeChat:A")));
  fixture::write_text_file(current_episode_path(config.path()), "{garbage");
  const auto update = record(activity_event("e2", kMay1Noon + 1000, "WeChat:A"));
  ASSERT_TRUE(update) << update.error();
  EXPECT_EQ(update->episode.event_ids, (std::vector<std::string>{"e1", "e2"}));  // chosen from the day file
  std::vector<std::string> aside;
  for (const auto& entry : fs::directory_iterator(episodes_dir(config.path()))) {
    if (entry.path().filename().string().starts_with("current.json.damaged-")) aside.push_back(entry.path());
  }
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(orvane::test::read_file(aside[0]), "{garbage");
}

fs::path memory_backed_parent() { return fs::is_directory("/dev/shm") ? "/dev/shm" : fs::temp_directory_path(); }

// The store's lock keeps a status change and a recorded event from
// overwriting each other's day-file line.
TEST(EpisodeConcurrency, RecordingBesideStatusUpdatesAndListingsEqualsTheSequentialResult) {
  orvane::test::ScopedTimeZone zone("UTC0");
  constexpr int kEvents = 2000;
  std::vector<TotalRecallEvent> events;
  for (int i = 0; i < kEvents; ++i) {
    // A new activity every ten events, a new day every 500.
    const std::string key = (i / 10) % 2 == 0 ? "WeChat:A" : "Lark:B";
    events.push_back(activity_event("e" + std::to_string(i), kMay1Noon + (i / 500) * 86'400'000LL + i * 1000, key));
  }
  auto learn_closed = [](const fs::path& dir, std::set<std::string>& learned) {
    auto episodes = load_archived_episodes(dir);
    ASSERT_TRUE(episodes) << episodes.error();
    for (const auto& episode : *episodes) {
      if (episode.status != "closed" || learned.contains(episode.id)) continue;
      ASSERT_TRUE(update_episode_status(dir, episode.id, "completed", "run-" + episode.id, std::nullopt));
      learned.insert(episode.id);
    }
  };

  orvane::test::TempDir together(memory_backed_parent());
  std::atomic<bool> done = false;
  std::set<std::string> learned;
  std::thread learner([&] {
    while (!done) {
      learn_closed(together.path(), learned);
      ASSERT_TRUE(list_episode_summaries(together.path(), 5));
    }
  });
  for (const auto& event : events) ASSERT_TRUE(record_event_in_episode(together.path(), event));
  done = true;
  learner.join();
  learn_closed(together.path(), learned);

  orvane::test::TempDir alone(memory_backed_parent());
  std::set<std::string> learned_alone;
  for (const auto& event : events) ASSERT_TRUE(record_event_in_episode(alone.path(), event));
  learn_closed(alone.path(), learned_alone);

  EXPECT_EQ(learned.size(), 199u);
  EXPECT_EQ(load_archived_episodes(together.path()).value(), load_archived_episodes(alone.path()).value());
  EXPECT_EQ(fixture::current_json(together.path()), fixture::current_json(alone.path()));
}

}  // namespace
}  // namespace orvane::total_recall
