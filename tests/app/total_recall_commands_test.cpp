// The Total Recall commands as the home page reaches them: camelCase
// arguments through the dispatcher on a temporary configuration folder, the
// answers as JSON, and every file touched off the main thread (the thread
// rules fail the call otherwise).
#include <gtest/gtest.h>

#include <map>

#include "app_fixture.h"
#include "core/config_dir.h"
#include "support/files.h"
#include "support/temp_dir.h"
#include "total_recall/episodes/episode_operations.h"
#include "total_recall/event_store.h"
#include "total_recall/damaged_store.h"
#include "total_recall/store_fixture.h"
#include "total_recall/store_root.h"

namespace orvane::app::ipc {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;
namespace fixture = total_recall::fixture;

// The helpers write straight to config(), while the commands find the same folder through the
// override. That is why the override must follow base, whose path it takes, and precede app.
struct TotalRecallDispatch : ::testing::Test {
  Result<json> call(std::string command, json args = json::object()) {
    return app.invoke(std::move(command), std::move(args));
  }
  fs::path config() const { return base / "Orvane"; }
  fs::path root() const { return total_recall::total_recall_root(config()); }
  // Every file under the store with its bytes.
  std::map<std::string, std::string> store_files() const {
    std::map<std::string, std::string> files;
    // The iterator throws when the root is missing, so call this only once something has been
    // stored. Keying the map by path makes two snapshots comparable whatever order the files are
    // visited in.
    for (const auto& entry : fs::recursive_directory_iterator(root())) {
      if (entry.is_regular_file()) files[entry.path().string()] = test::read_file(entry.path());
    }
    return files;
  }
  // Lists, shows and deletes an episode of a store damaged as the case says.
  void serves_what_is_whole(const total_recall::damaged::DamageCase& damage);
  // An event has to be both appended to the store and recorded in an episode to show up in both
  // listings. A failed assertion here returns from this helper only, and the calling test goes on.
  void store_and_record(const total_recall::TotalRecallEvent& event) {
    ASSERT_TRUE(total_recall::append_total_recall_event(config(), event));
    ASSERT_TRUE(total_recall::record_event_in_episode(config(), event));
  }

  test::TempDir base;
  core::ScopedConfigBaseOverride override_{base.path()};
  test::FakeApp app;
};

TEST_F(TotalRecallDispatch, TheTimelineListsTheNewest200Unless0AsksForAll) {
  std::string lines;
  // The events lie one millisecond apart, so e249 is the newest. The default 200 then run from
  // e249 down to e50, as 249 - 199 = 50.
  for (int i = 0; i < 250; ++i) {
    lines += fixture::line_of(fixture::make_event("e" + std::to_string(i), fixture::kMay1Noon + i));
  }
  fixture::write_day_file(config(), "2024-05-01", lines);

  const auto newest = call("list_total_recall_events").value();
  ASSERT_EQ(newest.size(), 200u);
  EXPECT_EQ(newest[0]["id"], "e249");
  EXPECT_EQ(newest[199]["id"], "e50");
  // An explicit null behaves like a missing limit, whereas 0 lifts the limit. The stats count is
  // not limited at all.
  EXPECT_EQ(call("list_total_recall_events", {{"limit", nullptr}}).value().size(), 200u);
  EXPECT_EQ(call("list_total_recall_events", {{"limit", 0}}).value().size(), 250u);
  EXPECT_EQ(call("list_total_recall_events", {{"limit", 2}}).value().size(), 2u);
  EXPECT_EQ(call("get_total_recall_stats").value()["total_events"], 250);
  // A negative or fractional limit is refused, not rounded or clamped, and the error names both
  // the argument and the command.
  for (const json& refused : {json(-1), json(2.5)}) {
    const auto answer = call("list_total_recall_events", {{"limit", refused}});
    ASSERT_FALSE(answer) << refused;
    EXPECT_TRUE(answer.error().starts_with("invalid args `limit` for command `list_total_recall_events`: "))
        << answer.error();
  }
}

TEST_F(TotalRecallDispatch, ImagesComeBackAsBytesFromInsideTheStoreOnly) {
  const auto event = fixture::make_event("e1", fixture::kMay1Noon);
  // The length is given because the third byte is zero, where a string built from the bare literal
  // would end. The answer lists the same four bytes as numbers: ff d8 00 01 becomes 255, 216, 0,
  // 1.
  test::write_file(config() / event.thumb_path, std::string("\xff\xd8\x00\x01", 4));
  EXPECT_EQ(call("get_total_recall_image", {{"path", event.thumb_path}}).value(), json({255, 216, 0, 1}));
  // The file really exists where the path with its two parent steps leads, so the error below
  // comes from the path check and not from a missing file.
  test::write_file(config() / "config.json", "{}");
  EXPECT_EQ(call("get_total_recall_image", {{"path", "memory/.total-recall/../../config.json"}}).error(),
            "Invalid Total Recall path");
  EXPECT_EQ(call("get_total_recall_image", {{"path", "/etc/passwd"}}).error(), "Invalid Total Recall path");
}

TEST_F(TotalRecallDispatch, EpisodesAreListedReadAndDeletedWithTheirEvents) {
  store_and_record(fixture::make_event("a1", fixture::kMay1Noon));
  // One second later in the same app, so a2 joins the episode of a1; the event from another app
  // starts an episode of its own.
  store_and_record(fixture::make_event("a2", fixture::kMay1Noon + 1000));
  auto other = fixture::make_event("b1", fixture::kMay1Noon + 2000);
  other.app = "Lark";
  store_and_record(other);
  // An episode id is the app and the time of its first event in milliseconds. The Lark event is
  // 2000 ms later, hence Lark:1714564802000.
  const std::string wechat = "WeChat:1714564800000";

  const auto listed = call("list_total_recall_episodes").value();
  ASSERT_EQ(listed.size(), 2u);
  // Episodes are listed newest first, but the events inside one run from oldest to newest.
  EXPECT_EQ(listed[0]["id"], "Lark:1714564802000");
  EXPECT_EQ(listed[1]["event_ids"], json({"a1", "a2"}));
  EXPECT_EQ(listed[1]["events"][1]["id"], "a2");
  EXPECT_EQ(call("list_total_recall_episodes", {{"limit", 1}}).value().size(), 1u);
  EXPECT_EQ(call("get_total_recall_episode", {{"episodeId", wechat}}).value(), listed[1]);

  EXPECT_EQ(call("get_total_recall_episode", {{"episodeId", "nope"}}).error(), "未找到这段全面回忆");
  EXPECT_EQ(call("get_total_recall_episode_learning_detail", {{"episodeId", "nope"}}).error(),
            "未找到这段全面回忆");
  // Reading an unknown episode is an error, but deleting one answers 0 and must leave every file
  // of the store byte for byte as it was.
  const auto before = store_files();
  EXPECT_EQ(call("delete_total_recall_episode", {{"episodeId", "nope"}}).value(), json(0));
  EXPECT_EQ(store_files(), before);

  // No learning has run for this episode, so the detail says not_started and still counts its two
  // events.
  const auto detail = call("get_total_recall_episode_learning_detail", {{"episodeId", wechat}}).value();
  EXPECT_EQ(detail["episode_id"], wechat);
  EXPECT_EQ(detail["status"], "not_started");
  EXPECT_EQ(detail["input_stats"]["events_total"], 2);

  // The answer is the number of events removed, here a1 and a2. The Lark event and its episode
  // must survive.
  EXPECT_EQ(call("delete_total_recall_episode", {{"episodeId", wechat}}).value(), json(2));
  EXPECT_EQ(call("list_total_recall_events", {{"limit", 0}}).value().size(), 1u);
  EXPECT_EQ(call("list_total_recall_episodes").value().size(), 1u);
}

TEST_F(TotalRecallDispatch, SegmentsCountOnlyTheEventsThatExisted) {
  store_and_record(fixture::make_event("a1", fixture::kMay1Noon));
  store_and_record(fixture::make_event("a2", fixture::kMay1Noon + 1000));
  // Two ids are asked for but only a1 exists, so the count is 1; the unknown id is no error.
  EXPECT_EQ(call("delete_total_recall_segment", {{"segmentId", "s"}, {"eventIds", {"a1", "gone"}}}).value(), json(1));

  // The range from 0 to five seconds past noon includes a2, which lies one second past it.
  const json segment = {{"segmentId", "s"}, {"eventIds", {"a2"}}, {"startMs", 0}, {"endMs", fixture::kMay1Noon + 5000}};
  EXPECT_EQ(call("get_total_recall_learning_detail", segment).value()["input_stats"]["events_total"], 1);
  json fractional = segment;
  fractional["startMs"] = 1.5;
  const auto refused = call("get_total_recall_learning_detail", fractional);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("invalid args `startMs` for command `get_total_recall_learning_detail`: "))
      << refused.error();
}

// Damage a crash or a bad disk leaves costs only what it touched: the pages
// still list and show every whole frame, and deleting the episode removes its
// pictures and staged copies, never a file outside its picture folders, and
// keeps the damaged bytes as they were.
TEST_F(TotalRecallDispatch, DamagedStoresServeWhatIsWhole) {
  for (const auto& damage : total_recall::damaged::kDamageCases) {
    // Adds the case to each failure message, since the assertions sit in a shared helper. A fatal
    // failure there ends only that case, and the loop goes on with the next.
    SCOPED_TRACE(damage.what);
    serves_what_is_whole(damage);
  }
}

void TotalRecallDispatch::serves_what_is_whole(const total_recall::damaged::DamageCase& damage) {
  // The cases share one fixture, so whatever the previous case left behind has to go before the
  // next store is built.
  fs::remove_all(config());
  total_recall::damaged::DamagedStore store(config());
  damage.build(store);
  const std::vector<std::string> whole = store.whole_ids();

  const auto listed = call("list_total_recall_events", {{"limit", 0}});
  ASSERT_TRUE(listed) << listed.error();
  std::vector<std::string> listed_ids;
  // The listing is newest first; inserting each id at the front turns it into the oldest-first
  // order of whole_ids.
  for (const json& event : *listed) listed_ids.insert(listed_ids.begin(), event["id"].get<std::string>());
  EXPECT_EQ(listed_ids, whole);
  const auto stats = call("get_total_recall_stats");
  ASSERT_TRUE(stats) << stats.error();
  EXPECT_EQ((*stats)["total_events"], whole.size());

  const auto episodes = call("list_total_recall_episodes");
  ASSERT_TRUE(episodes) << episodes.error();
  // Whatever the damage, one episode must remain, and its event ids are exactly the whole frames.
  // The stats, the episode and the learning detail have to agree on that count.
  ASSERT_EQ(episodes->size(), 1u);
  EXPECT_EQ((*episodes)[0]["event_ids"], json(whole));
  const auto shown = call("get_total_recall_episode", {{"episodeId", store.episode_id()}});
  ASSERT_TRUE(shown) << shown.error();
  EXPECT_EQ((*shown)["events"].size(), whole.size());
  const auto detail = call("get_total_recall_episode_learning_detail", {{"episodeId", store.episode_id()}});
  ASSERT_TRUE(detail) << detail.error();
  EXPECT_EQ((*detail)["input_stats"]["events_total"], whole.size());

  const auto deleted = call("delete_total_recall_episode", {{"episodeId", store.episode_id()}});
  ASSERT_TRUE(deleted) << deleted.error();
  // The count covers whole events only; a damaged record does not add to it.
  EXPECT_EQ(*deleted, json(whole.size()));
  EXPECT_EQ(call("list_total_recall_episodes").value(), json::array());
  EXPECT_EQ(call("list_total_recall_events", {{"limit", 0}}).value(), json::array());
  // symlink_status does not follow links, so a leftover link counts as present even when its
  // target is gone.
  for (const fs::path& path : store.gone) EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << path;
  for (const auto& [path, bytes] : store.kept) EXPECT_EQ(test::read_file(path), bytes) << path;
  // These files need only still contain the given bytes, unlike the ones above, which must match
  // in full.
  for (const auto& [path, bytes] : store.kept_bytes) {
    EXPECT_TRUE(test::read_file(path).contains(bytes)) << path;
  }
}

TEST_F(TotalRecallDispatch, ClearingAMissingStoreSucceedsAndLeavesZeros) {
  // Makes sure that setting up the application has not created the store, or the calls below would
  // not meet a missing folder.
  ASSERT_FALSE(fs::exists(root()));
  EXPECT_EQ(call("clear_total_recall_events").value(), json(nullptr));
  const auto stats = call("get_total_recall_stats").value();
  EXPECT_EQ(stats["total_events"], 0);
  EXPECT_EQ(stats["total_bytes"], 0);
  // Without a store the listing is an empty array, not null or an error.
  EXPECT_EQ(call("list_total_recall_episodes").value(), json::array());
}

}  // namespace
}  // namespace orvane::app::ipc
