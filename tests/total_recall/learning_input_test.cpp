// The learning input of a segment: its events in order, their counts and the
// choice of at most 16 frames.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <numeric>

#include "total_recall/event_store.h"
#include "total_recall/learning/learning_input.h"
#include "total_recall/learning/learning_records_json.h"
#include "store_fixture.h"

namespace orvane::total_recall::learning {
namespace learning_input_test {

using fixture::make_event;

std::vector<std::string> ids_of(const std::vector<TotalRecallEvent>& events) {
  std::vector<std::string> ids;
  for (const auto& event : events) ids.push_back(event.id);
  return ids;
}

// 2024-05-01, a few seconds apart.
constexpr std::int64_t kMorning = 1714550400000;

TEST(LearningInputCollect, ListedEventsOrRangeInChronologicalOrder) {
  test::TempDir config;
  for (const auto& [id, at] : {std::pair{"b", kMorning + 2000}, {"a", kMorning + 1000}, {"c", kMorning + 3000},
                               {"tie-1", kMorning + 5000}, {"tie-2", kMorning + 5000}}) {
    ASSERT_TRUE(append_total_recall_event(config.path(), make_event(id, at)));
  }
  // Listed ids: the range plays no part, unknown and repeated ids change nothing.
  const ReadEpisodeArgs listed{"seg", 0, 1, {"b", "a", "missing", "b"}};
  EXPECT_THAT(ids_of(collect_segment_learning_input(config.path(), listed).value()), ::testing::ElementsAre("a", "b"));

  // A range includes both ends.
  const ReadEpisodeArgs range{"seg", kMorning + 1000, kMorning + 3000, {}};
  EXPECT_THAT(ids_of(collect_segment_learning_input(config.path(), range).value()),
              ::testing::ElementsAre("a", "b", "c"));
  const ReadEpisodeArgs ties{"seg", kMorning + 5000, kMorning + 5000, {}};
  const auto tied = ids_of(collect_segment_learning_input(config.path(), ties).value());
  auto loaded = ids_of(load_total_recall_events_between(config.path(), kMorning + 5000, kMorning + 5000, 0).value());
  EXPECT_EQ(tied, loaded);  // equal times keep the loader's order
  const ReadEpisodeArgs backwards{"seg", kMorning + 3000, kMorning + 1000, {}};
  EXPECT_TRUE(collect_segment_learning_input(config.path(), backwards).value().empty());

  // A loader failure comes back unchanged.
  const auto events_dir = total_recall_events_dir(config.path());
  std::filesystem::remove_all(events_dir);
  test::write_file(events_dir, "a file where the folder should be");
  EXPECT_EQ(collect_segment_learning_input(config.path(), listed).error(),
            load_total_recall_events(config.path(), 0).error());
}

TotalRecallEvent frame(std::size_t i, CaptureTrigger trigger = CaptureTrigger::click) {
  TotalRecallEvent event = make_event("e" + std::to_string(i), kMorning + static_cast<std::int64_t>(i));
  event.trigger = trigger;
  event.frame_hash = 1000 + i;
  return event;
}

std::vector<TotalRecallEvent> frames(std::size_t n, CaptureTrigger trigger = CaptureTrigger::click) {
  std::vector<TotalRecallEvent> out;
  for (std::size_t i = 0; i < n; ++i) out.push_back(frame(i, trigger));
  return out;
}

std::vector<std::size_t> positions(const std::vector<TotalRecallEvent>& selected) {
  std::vector<std::size_t> out;
  for (const auto& event : selected) out.push_back(std::stoul(event.id.substr(1)));
  return out;
}

TEST(LearningInputFrames, SixteenSpreadOverTheSegmentWithPriorityTriggers) {
  using V = std::vector<std::size_t>;
  auto with_priority = frames(40);
  with_priority[3].trigger = CaptureTrigger::app_switch;
  with_priority[4].trigger = CaptureTrigger::voice_input_paste;
  std::vector<std::size_t> all_but_15(17);
  std::iota(all_but_15.begin(), all_but_15.end(), 0);
  all_but_15.erase(all_but_15.begin() + 15);
  V sixteen(16);
  std::iota(sixteen.begin(), sixteen.end(), 0);
  const struct {
    std::string name;
    std::vector<TotalRecallEvent> events;
    V expected;
  } cases[] = {
      {"40 frames", frames(40), V{0, 2, 5, 7, 10, 13, 15, 18, 20, 23, 26, 28, 31, 33, 36, 39}},
      {"priority at 3 and 4", with_priority, V{0, 2, 3, 4, 5, 7, 10, 13, 15, 18, 20, 23, 26, 28, 31, 39}},
      {"17 frames", frames(17), all_but_15},
      {"16 frames", frames(16), sixteen},
      {"30 sends", frames(30, CaptureTrigger::enter_send), V{0, 1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29}},
  };
  for (const auto& c : cases) EXPECT_EQ(positions(select_learning_frames(c.events)), c.expected) << c.name;
}

TEST(LearningInputFrames, RepeatedFramesCollapseBeforeTheChoiceAndInTheCounts) {
  auto events = frames(3);
  events[1].frame_hash = 7;
  events[2].frame_hash = 7;
  events[2].screenshot_path = "another/path.jpg";  // the hash decides
  events.push_back(frame(3));
  events[3].frame_hash.reset();
  events.push_back(frame(4));
  events[4].frame_hash.reset();
  events[4].screenshot_path = events[3].screenshot_path;
  EXPECT_THAT(positions(select_learning_frames(events)), ::testing::ElementsAre(0, 1, 3));
  // Each event without a hash counts, even on a shared path.
  EXPECT_EQ(count_learning_input_stats(events), (TotalRecallLearningInputStats{5, 4, 5}));

  auto blank_paths = frames(3);
  for (auto& event : blank_paths) {
    event.frame_hash.reset();
    event.screenshot_path.clear();
  }
  EXPECT_THAT(positions(select_learning_frames(blank_paths)), ::testing::ElementsAre(0));
  EXPECT_EQ(count_learning_input_stats({}), (TotalRecallLearningInputStats{0, 0, 0}));
}

}  // namespace learning_input_test
}  // namespace orvane::total_recall::learning
