// The event store on a configuration folder of its own: safe paths, the day
// files and their reading rules, listing and ranges, deletion with its
// pictures, the statistics, and deletions beside appends.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <thread>

#include "core/atomic_file.h"
#include "core/atomic_file_faults.h"
#include "store_fixture.h"
#include "support/scoped_time_zone.h"
#include "total_recall/event_stats.h"
#include "total_recall/event_store.h"
#include "total_recall/store_root.h"

namespace orvane::total_recall {
namespace {

namespace fs = std::filesystem;
using fixture::ids_of;
using fixture::make_event;

std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

TEST(TotalRecallStorePaths, StoredPathsResolveOnlyInsideTheRoot) {
  orvane::test::TempDir config;
  const fs::path root = total_recall_root(config.path());
  fixture::write_text_file(root / "assets/2024-05-01/x.jpg", "jpeg");
  fixture::write_text_file(config / "config.json", "{}");
  fs::create_directories(root / "assets");
  fs::create_directory_symlink(config.path(), root / "assets" / "out");

  struct Case {
    const char* relative;
    bool accepted;
  };
  for (const auto& c : std::initializer_list<Case>{
           {"/memory/.total-recall/assets/2024-05-01/x.jpg", true},
           {"memory/.total-recall/thumbs/2024-05-01/missing.jpg", true},  // need not exist
           {"memory/.total-recall/../config.json", false},
           {"memory/.total-recall/assets/../../../config.json", false},
           {"assets/x.jpg", false},
           {"memory/.total-recall/assets/out/config.json", false},  // a link out of the root
           {"", false},
           {"\\memory/.total-recall/assets/2024-05-01/x.jpg", false},
       }) {
    const auto resolved = resolve_total_recall_path(config.path(), c.relative);
    EXPECT_EQ(resolved.has_value(), c.accepted) << c.relative;
    if (!c.accepted && !resolved) {
      EXPECT_EQ(resolved.error(), "Invalid Total Recall path") << c.relative;
    }
  }
  EXPECT_EQ(resolve_total_recall_path(config.path(), "/memory/.total-recall/assets/2024-05-01/x.jpg").value(),
            root / "assets/2024-05-01/x.jpg");

  EXPECT_EQ(read_total_recall_file(config.path(), "memory/.total-recall/assets/2024-05-01/x.jpg").value(), "jpeg");
  EXPECT_EQ(read_total_recall_file(config.path(), "memory/.total-recall/assets/out/config.json").error(),
            "Invalid Total Recall path");
  EXPECT_TRUE(total_recall_file_exists(config.path(), "memory/.total-recall/assets/2024-05-01/x.jpg"));
  EXPECT_FALSE(total_recall_file_exists(config.path(), "memory/.total-recall/assets"));  // a folder
  EXPECT_FALSE(total_recall_file_exists(config.path(), "memory/.total-recall/assets/out/config.json"));
  EXPECT_TRUE(remove_total_recall_file(config.path(), "memory/.total-recall/assets/2024-05-01/x.jpg"));
  EXPECT_TRUE(remove_total_recall_file(config.path(), "memory/.total-recall/assets/2024-05-01/x.jpg"));  // gone
  EXPECT_FALSE(remove_total_recall_file(config.path(), "memory/.total-recall/assets/out/config.json"));
  EXPECT_TRUE(fs::exists(config / "config.json"));

  EXPECT_EQ(ensure_total_recall_dirs(config.path()).value(), root);
  EXPECT_TRUE(fs::is_directory(root / "thumbs") && fs::is_directory(root / "events"));
}

TEST(TotalRecallStoreDays, AppendsChooseTheLocalDayOfTheirTime) {
  orvane::test::ScopedTimeZone zone("CST-8");
  orvane::test::TempDir config;
  // 2024-05-01 23:59:59.999 and 2024-05-02 00:00:00.000 in UTC+8.
  const std::int64_t midnight = 1714579200000;
  ASSERT_TRUE(append_total_recall_event(config.path(), make_event("late", midnight - 1)));
  ASSERT_TRUE(append_total_recall_event(config.path(), make_event("early", midnight)));
  const fs::path events = total_recall_events_dir(config.path());
  EXPECT_EQ(orvane::test::read_file(events / "2024-05-01.jsonl"), fixture::line_of(make_event("late", midnight - 1)));
  EXPECT_EQ(orvane::test::read_file(events / "2024-05-02.jsonl"), fixture::line_of(make_event("early", midnight)));
  EXPECT_EQ(total_recall_day_key(std::numeric_limits<std::int64_t>::max()), total_recall_day_key(now_ms()));
}

TEST(TotalRecallStoreDays, ADayFileYieldsOnlyItsValidEventsAndDeletionKeepsTheRest) {
  orvane::test::TempDir config;
  const std::string unknown_trigger =
      R"({"id":"u","timestamp_ms":5,"trigger":"later_kind","app":"x","screenshot_path":"s","thumb_path":"t",)"
      R"("width":1,"height":1,"file_size":1,"draft_related":false})"
      "\n";
  const std::string missing_key = R"({"id":"m","timestamp_ms":6})" "\n";
  const fs::path day = fixture::write_day_file(config.path(), "2024-05-01",
                                            fixture::line_of(make_event("a", 1)) + "  \n" + missing_key +
                                                unknown_trigger + fixture::line_of(make_event("b", 2)) + "\r\n" +
                                                fixture::line_of(make_event("c", 3)));
  auto events = read_event_day_file(day);
  ASSERT_TRUE(events) << events.error();
  EXPECT_EQ(ids_of(*events), (std::vector<std::string>{"a", "b", "c"}));

  // Everything but the deleted line stays as it was, a newer trigger included.
  const std::vector<std::string> delete_b{"b"};
  EXPECT_EQ(delete_total_recall_events(config.path(), delete_b, "seg").value(), 1u);
  EXPECT_EQ(orvane::test::read_file(day), fixture::line_of(make_event("a", 1)) + "  \n" + missing_key +
                                              unknown_trigger + "\r\n" + fixture::line_of(make_event("c", 3)));
}

// A bad byte costs its own line, never the day; a rewrite keeps it as it was.
TEST(TotalRecallStoreDays, TextThatIsNotUtf8CostsOnlyItsLine) {
  orvane::test::TempDir config;
  const std::string bad = "{\"id\":\"\xff\xfe\"}\n";
  const fs::path day = fixture::write_day_file(
      config.path(), "2024-05-01", fixture::line_of(make_event("a", 1)) + bad + fixture::line_of(make_event("b", 2)));
  EXPECT_EQ(ids_of(load_total_recall_events(config.path(), 0).value()), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(compute_total_recall_stats(config.path()).total_events, 2u);
  const std::vector<std::string> delete_a{"a"};
  EXPECT_EQ(delete_total_recall_events(config.path(), delete_a, "seg").value(), 1u);
  EXPECT_EQ(orvane::test::read_file(day), bad + fixture::line_of(make_event("b", 2)));
}

// A line a stopped writer left without its line feed is ended before the
// next event, so it stays one unreadable line and the new event reads whole.
TEST(TotalRecallStoreDays, AnAppendAfterATornLineEndsThatLineFirst) {
  orvane::test::TempDir config;
  const auto first = make_event("first", fixture::kMay1Noon);
  const auto next = make_event("next", fixture::kMay1Noon + 1);
  const fs::path day = event_day_file_path(config.path(), first.timestamp_ms);
  const std::string torn = fixture::line_of(first).substr(0, 30);
  fixture::write_text_file(day, torn);
  ASSERT_TRUE(append_total_recall_event(config.path(), next));
  EXPECT_EQ(orvane::test::read_file(day), torn + "\n" + fixture::line_of(next));
  EXPECT_EQ(ids_of(load_total_recall_events(config.path(), 0).value()), (std::vector<std::string>{"next"}));
  EXPECT_EQ(compute_total_recall_stats(config.path()).total_events, 1u);
  // A whole last line needs nothing more.
  ASSERT_TRUE(append_total_recall_event(config.path(), first));
  EXPECT_EQ(orvane::test::read_file(day), torn + "\n" + fixture::line_of(next) + fixture::line_of(first));
}

TEST(TotalRecallStoreListing, NewestFirstCutToTheLimit) {
  orvane::test::TempDir config;
  fixture::write_day_file(config.path(), "2024-05-01",
                       fixture::line_of(make_event("x", 7)) + fixture::line_of(make_event("y", 7)) +
                           fixture::line_of(make_event("old", 1)) + fixture::line_of(make_event("z", 7)));
  fixture::write_day_file(config.path(), "2024-05-02", fixture::line_of(make_event("new", 9)));
  fixture::write_text_file(total_recall_events_dir(config.path()) / "notes.JSONL", fixture::line_of(make_event("no", 9)));
  fixture::write_text_file(total_recall_events_dir(config.path()) / "sub" / "2024-05-03.jsonl",
                        fixture::line_of(make_event("no", 9)));
  struct Case {
    std::size_t limit;
    std::vector<std::string> ids;
  };
  for (const auto& c : std::initializer_list<Case>{{0, {"new", "x", "y", "z", "old"}},
                                                   {9, {"new", "x", "y", "z", "old"}},
                                                   {3, {"new", "x", "y"}}}) {
    EXPECT_EQ(ids_of(load_total_recall_events(config.path(), c.limit).value()), c.ids) << c.limit;
  }
  // Of three events of one millisecond, the two read first.
  orvane::test::TempDir same_time;
  fixture::write_day_file(same_time.path(), "2024-05-01",
                          fixture::line_of(make_event("x", 7)) + fixture::line_of(make_event("y", 7)) +
                              fixture::line_of(make_event("z", 7)));
  EXPECT_EQ(ids_of(load_total_recall_events(same_time.path(), 2).value()), (std::vector<std::string>{"x", "y"}));
}

TEST(TotalRecallStoreListing, RangesReadOnlyTheFilesOfTheirDays) {
  orvane::test::ScopedTimeZone zone("UTC0");
  orvane::test::TempDir config;
  const std::int64_t may1 = 1714521600000;  // 2024-05-01 00:00 UTC
  const std::int64_t day = 86400000;
  fixture::write_day_file(config.path(), "2024-05-01",
                       fixture::line_of(make_event("start", may1 + 10)) + fixture::line_of(make_event("mid", may1 + 20)) +
                           fixture::line_of(make_event("end", may1 + 30)) + fixture::line_of(make_event("after", may1 + 31)));
  // An event whose time lies in the range but stands in another day's file.
  fixture::write_day_file(config.path(), "2024-05-03",
                       fixture::line_of(make_event("misfiled", may1 + 15)) + fixture::line_of(make_event("d3", may1 + 2 * day)));
  auto load = [&](std::int64_t start, std::int64_t end, std::size_t limit = 0) {
    return ids_of(load_total_recall_events_between(config.path(), start, end, limit).value());
  };
  EXPECT_EQ(load(may1 + 10, may1 + 30), (std::vector<std::string>{"end", "mid", "start"}));
  EXPECT_EQ(load(may1 + 10, may1 + 30, 1), (std::vector<std::string>{"end"}));
  EXPECT_EQ(load(may1 + 30, may1 + 10), std::vector<std::string>{});
  EXPECT_EQ(load(may1, may1 + 3 * day), (std::vector<std::string>{"d3", "after", "end", "mid", "misfiled", "start"}));
  // A missing middle day is skipped.
  EXPECT_EQ(load(may1 + day, may1 + 2 * day), std::vector<std::string>{"d3"});
}

TEST(TotalRecallStoreDeletion, RemovesEventsWithTheirPictures) {
  orvane::test::TempDir config;
  const fs::path root = total_recall_root(config.path());
  for (const char* id : {"a", "b", "c"}) {
    ASSERT_TRUE(append_total_recall_event(config.path(), make_event(id, 1714521600000)));
    fixture::write_text_file(root / "assets/d" / (std::string(id) + ".jpg"), "s");
  }
  fixture::write_text_file(root / "thumbs/d/a.jpg", "t");  // b's and c's thumbnails are already gone
  const fs::path day = event_day_file_path(config.path(), 1714521600000);
  const std::string before = orvane::test::read_file(day);

  EXPECT_EQ(delete_total_recall_events(config.path(), {}, "seg").value(), 0u);
  EXPECT_EQ(orvane::test::read_file(day), before);

  const std::vector<std::string> ids{"a", "b", "unknown"};
  EXPECT_EQ(delete_total_recall_events(config.path(), ids, "seg").value(), 2u);
  EXPECT_EQ(ids_of(load_total_recall_events(config.path(), 0).value()), std::vector<std::string>{"c"});
  EXPECT_FALSE(fs::exists(root / "assets/d/a.jpg"));
  EXPECT_FALSE(fs::exists(root / "thumbs/d/a.jpg"));
  EXPECT_FALSE(fs::exists(root / "assets/d/b.jpg"));
  EXPECT_TRUE(fs::exists(root / "assets/d/c.jpg"));

  // All of a day's events gone leaves the file, empty.
  const std::vector<std::string> last{"c"};
  EXPECT_EQ(delete_total_recall_events(config.path(), last, "seg").value(), 1u);
  EXPECT_EQ(orvane::test::read_file(day), "");
}

TEST(TotalRecallStoreDeletion, AMissingRootIsAnEmptyStore) {
  orvane::test::TempDir config;
  const std::vector<std::string> ids{"a"};
  EXPECT_EQ(delete_total_recall_events(config.path(), ids, "seg").value(), 0u);
  EXPECT_TRUE(load_total_recall_events(config.path(), 0).value().empty());
  EXPECT_TRUE(load_total_recall_events_between(config.path(), 0, now_ms(), 0).value().empty());
  EXPECT_EQ(compute_total_recall_stats(config.path()), TotalRecallStats{});
  EXPECT_TRUE(remove_total_recall_root(total_recall_root(config.path())));
}

TEST(TotalRecallStoreDeletion, AnInterruptedRewriteLeavesTheOldDayFileWhole) {
  orvane::test::TempDir config;
  for (const char* id : {"a", "b"}) ASSERT_TRUE(append_total_recall_event(config.path(), make_event(id, 1714521600000)));
  const fs::path day = event_day_file_path(config.path(), 1714521600000);
  const std::string before = orvane::test::read_file(day);
  const std::vector<std::string> ids{"a"};
  for (const auto step : {core::AtomicWriteStep::create_temp, core::AtomicWriteStep::write, core::AtomicWriteStep::sync,
                          core::AtomicWriteStep::replace}) {
    core::ScopedAtomicWriteFault fault(step);
    const auto removed = delete_total_recall_events(config.path(), ids, "seg");
    ASSERT_FALSE(removed) << static_cast<int>(step);
    EXPECT_NE(removed.error().find("No space left on device"), std::string::npos) << removed.error();
    EXPECT_EQ(orvane::test::read_file(day), before) << static_cast<int>(step);
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(day.parent_path()), fs::directory_iterator()), 1);  // no temp left
  EXPECT_EQ(delete_total_recall_events(config.path(), ids, "seg").value(), 1u);
  EXPECT_EQ(orvane::test::read_file(day), fixture::line_of(make_event("b", 1714521600000)));
}

TEST(TotalRecallStoreDeletion, DeletionsBesideAppendsLoseNoEvent) {
  orvane::test::TempDir config;
  constexpr int kThreads = 4;
  constexpr int kPerThread = 2500;
  const std::int64_t time = 1714521600000;
  auto id_of = [](int n) { return "e" + std::to_string(n); };
  std::vector<std::string> every_seventh;
  for (int n = 0; n < kThreads * kPerThread; n += 7) every_seventh.push_back(id_of(n));

  std::atomic<int> appended{0};
  std::vector<std::thread> appenders;
  for (int t = 0; t < kThreads; ++t) {
    appenders.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) {
        EXPECT_TRUE(append_total_recall_event(config.path(), make_event(id_of(t * kPerThread + i), time)));
        ++appended;
      }
    });
  }
  // A deletion after every thousand appends while they go on, and one after.
  std::uint64_t removed = 0;
  for (int mark = 1000; mark < kThreads * kPerThread; mark += 1000) {
    while (appended < mark) std::this_thread::yield();
    removed += delete_total_recall_events(config.path(), every_seventh, "seg").value();
  }
  for (auto& thread : appenders) thread.join();
  removed += delete_total_recall_events(config.path(), every_seventh, "seg").value();

  std::map<std::string, int> seen;
  const auto stored = load_total_recall_events(config.path(), 0);
  ASSERT_TRUE(stored) << stored.error();
  for (const auto& event : *stored) ++seen[event.id];
  EXPECT_EQ(removed, every_seventh.size());
  for (int n = 0; n < kThreads * kPerThread; ++n) EXPECT_EQ(seen[id_of(n)], n % 7 == 0 ? 0 : 1) << n;
}

TEST(TotalRecallStats, CountsTodayTheBytesAndFollowsEveryChange) {
  orvane::test::TempDir config;
  const std::int64_t now = now_ms();
  ASSERT_TRUE(append_total_recall_event(config.path(), make_event("old", 1714521600000, 10)));
  ASSERT_TRUE(append_total_recall_event(config.path(), make_event("today", now, 20)));
  EXPECT_EQ(compute_total_recall_stats(config.path()), (TotalRecallStats{2, 1, 30, 0, 0, 0}));
  ASSERT_TRUE(append_total_recall_event(config.path(), make_event("today2", now, 5)));
  EXPECT_EQ(compute_total_recall_stats(config.path()), (TotalRecallStats{3, 2, 35, 0, 0, 0}));
  const std::vector<std::string> ids{"today"};
  ASSERT_EQ(delete_total_recall_events(config.path(), ids, "seg").value(), 1u);
  EXPECT_EQ(compute_total_recall_stats(config.path()), (TotalRecallStats{2, 1, 15, 0, 0, 0}));
  ASSERT_TRUE(remove_total_recall_root(total_recall_root(config.path())));
  EXPECT_EQ(compute_total_recall_stats(config.path()), TotalRecallStats{});
}

TEST(TotalRecallStats, ADayFileThatGrowsOrIsReplacedIsCountedAsItStandsNow) {
  orvane::test::TempDir config;
  const std::string a = fixture::line_of(make_event("a", 1, 1));
  std::string b = fixture::line_of(make_event("b", 2, 2));
  b.pop_back();  // the last line without its "\n" still counts
  const fs::path day = fixture::write_day_file(config.path(), "2024-05-01", a + b);
  auto totals = [&] { return compute_total_recall_stats(config.path()).total_bytes; };
  EXPECT_EQ(totals(), 3u);
  std::ofstream(day, std::ios::app) << "\n";
  EXPECT_EQ(totals(), 3u);
  std::ofstream(day, std::ios::app) << "\n" << fixture::line_of(make_event("c", 3, 4));
  EXPECT_EQ(totals(), 7u);
  std::ofstream(day, std::ios::app) << "{\"id\":";  // an append under way
  EXPECT_EQ(totals(), 7u);
  ASSERT_TRUE(core::write_file_atomically(day, fixture::line_of(make_event("d", 4, 8))));
  EXPECT_EQ(totals(), 8u);
}

TEST(TotalRecallEventIndex, TheLaterEventOfAnIdStays) {
  auto index = index_events_by_id({make_event("a", 1), make_event("b", 2), make_event("a", 3)});
  ASSERT_EQ(index.size(), 2u);
  EXPECT_EQ(index.at("a").timestamp_ms, 3);
}

}  // namespace
}  // namespace orvane::total_recall
