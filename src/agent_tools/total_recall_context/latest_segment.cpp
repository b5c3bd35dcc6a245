#include "agent_tools/total_recall_context/latest_segment.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>
#include <unordered_set>

#include "core/base64.h"
#include "total_recall/capture_trigger.h"
#include "total_recall/episodes/episode_files.h"
#include "total_recall/episodes/episode_operations.h"
#include "total_recall/episodes/legacy_migration.h"
#include "total_recall/event_store.h"
#include "total_recall/focus_app_match.h"
#include "total_recall/orderings.h"
#include "total_recall/store_paths.h"

namespace orvane::agent {

namespace latest_segment {

namespace tr = total_recall;

// What each trigger's frame tends to show, by trigger in declaration order.
constexpr std::array<std::string_view, 11> kTriggerHints{
    "进入或切换到该窗口",
    "进入或切换到该窗口",
    "点击后的画面，可能包含刚点开的图片、按钮或聊天内容",
    "输入停顿时的画面，可能包含草稿",
    "滚动停止后的稳定画面",
    "发送后的结果画面",
    "语音输入粘贴后的画面",
    "zov粘贴内容后的画面",
    "视觉变化后的补充画面",
    "空闲时的上下文画面",
    "手动触发保存的画面",
};
static_assert(kTriggerHints.size() == static_cast<std::size_t>(tr::CaptureTrigger::manual) + 1);

std::int64_t saturating_sub(std::int64_t a, std::int64_t b) {
  std::int64_t difference = 0;
  if (!__builtin_sub_overflow(a, b, &difference)) return difference;
  return b > 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
}

// The stored episodes ending in [window_start, trigger], newest end first
// (stable), so a look at the key press reads no event of older history.
Result<std::vector<tr::StoredEpisode>> episodes_ending_between(const std::filesystem::path& config_dir,
                                                              std::int64_t window_start, std::int64_t trigger) {
  auto lock = tr::lock_episode_store();
  auto episodes = tr::load_episode_store(config_dir);
  if (!episodes) return fail(std::move(episodes.error()));
  lock.unlock();
  std::erase_if(*episodes, [&](const tr::StoredEpisode& episode) {
    return episode.end_ms < window_start || episode.end_ms > trigger;
  });
  std::stable_sort(episodes->begin(), episodes->end(),
                   [](const tr::StoredEpisode& a, const tr::StoredEpisode& b) { return a.end_ms > b.end_ms; });
  return std::move(*episodes);
}

// The candidates joined with their events, which all lie between the oldest
// candidate's start and the trigger.
Result<std::vector<tr::TotalRecallEpisode>> join_candidates(const std::filesystem::path& config_dir,
                                                            const std::vector<tr::StoredEpisode>& candidates,
                                                            std::int64_t trigger) {
  std::vector<tr::TotalRecallEpisode> joined;
  if (candidates.empty()) return joined;
  const auto oldest = std::min_element(
      candidates.begin(), candidates.end(),
      [](const tr::StoredEpisode& a, const tr::StoredEpisode& b) { return a.start_ms < b.start_ms; });
  auto events = tr::load_total_recall_events_between(config_dir, oldest->start_ms, trigger, 0);
  if (!events) return fail(std::move(events.error()));
  std::unordered_set<std::string_view> named;
  for (const auto& episode : candidates) named.insert(episode.event_ids.begin(), episode.event_ids.end());
  std::erase_if(*events, [&](const tr::TotalRecallEvent& event) { return !named.contains(event.id); });
  const auto index = tr::index_events_by_id(std::move(*events));
  joined.reserve(candidates.size());
  for (const auto& episode : candidates) joined.push_back(tr::join_episode_events(episode, index));
  return joined;
}

std::string frame_key(const tr::TotalRecallEvent& event) {
  return event.frame_hash ? "hash:" + std::to_string(*event.frame_hash) : "path:" + event.screenshot_path;
}

std::string image_description(const tr::TotalRecallEvent& event) {
  return std::string(kTriggerHints[static_cast<std::size_t>(event.trigger)]) +
         "；time_ms=" + std::to_string(event.timestamp_ms) + "；role=" + event.capture_role;
}

}  // namespace latest_segment

Result<std::optional<total_recall::TotalRecallEpisode>> select_latest_segment(
    const std::filesystem::path& config_dir, std::int64_t trigger_time_ms,
    const std::optional<input::FocusInfo>& focus) {
  using Segment = std::optional<total_recall::TotalRecallEpisode>;
  const std::int64_t window_start = latest_segment::saturating_sub(trigger_time_ms, kLatestSegmentWindowMs);
  auto candidates = latest_segment::episodes_ending_between(config_dir, window_start, trigger_time_ms);
  if (!candidates) return fail(std::move(candidates.error()));
  auto joined = latest_segment::join_candidates(config_dir, *candidates, trigger_time_ms);
  if (!joined) return fail(std::move(joined.error()));
  for (auto& episode : *joined) {
    if (episode.end_ms < window_start || episode.end_ms > trigger_time_ms) continue;
    if (total_recall::episode_matches_focus_app(focus, episode)) return Segment(std::move(episode));
  }
  return Segment{};
}

std::vector<total_recall::TotalRecallEvent> segment_frame_candidates(
    const std::filesystem::path& config_dir, const std::vector<total_recall::TotalRecallEvent>& events) {
  std::vector<total_recall::TotalRecallEvent> candidates;
  std::unordered_set<std::string> seen;
  for (auto event = events.rbegin(); event != events.rend(); ++event) {
    if (!total_recall::total_recall_file_exists(config_dir, event->screenshot_path)) continue;
    if (seen.insert(latest_segment::frame_key(*event)).second) candidates.push_back(*event);
  }
  total_recall::order_context_screenshots(candidates);
  return candidates;
}

Result<std::optional<RecallSegmentHint>> preflight_latest_segment(const std::filesystem::path& config_dir,
                                                                  std::int64_t trigger_time_ms,
                                                                  const std::optional<input::FocusInfo>& focus) {
  using Hint = std::optional<RecallSegmentHint>;
  auto segment = select_latest_segment(config_dir, trigger_time_ms, focus);
  if (!segment) return fail(std::move(segment.error()));
  if (!*segment) return Hint{};
  const auto candidates = segment_frame_candidates(config_dir, (*segment)->events);
  if (candidates.empty()) return Hint{};
  return Hint(RecallSegmentHint{.segment_id = (*segment)->id, .image_count = candidates.size()});
}

Result<std::optional<LatestSegmentPage>> load_segment_context(const std::filesystem::path& config_dir,
                                                              std::int64_t trigger_time_ms,
                                                              const std::optional<input::FocusInfo>& focus,
                                                              std::optional<std::uint64_t> max_images,
                                                              std::optional<std::uint64_t> cursor) {
  using Page = std::optional<LatestSegmentPage>;
  auto segment = select_latest_segment(config_dir, trigger_time_ms, focus);
  if (!segment) return fail(std::move(segment.error()));
  if (!*segment) return Page{};
  const total_recall::TotalRecallEpisode& episode = **segment;
  LatestSegmentPage page{.status = "no_images",
                         .segment_id = episode.id,
                         .app = episode.app,
                         .start_ms = episode.start_ms,
                         .end_ms = episode.end_ms,
                         .event_count = episode.events.size()};
  auto candidates = segment_frame_candidates(config_dir, episode.events);
  const std::uint64_t first = cursor.value_or(0);
  if (first >= candidates.size()) return Page(std::move(page));

  const std::uint64_t size = std::clamp<std::uint64_t>(max_images.value_or(6), 1, 12);
  const auto begin = candidates.begin() + static_cast<std::ptrdiff_t>(first);
  const auto end = begin + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(size, candidates.size() - first));
  std::vector<total_recall::TotalRecallEvent> shown(std::make_move_iterator(begin), std::make_move_iterator(end));
  std::stable_sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) { return a.timestamp_ms < b.timestamp_ms; });
  const std::uint64_t next = first + shown.size();
  page.has_more = next < candidates.size();
  if (page.has_more) page.next_cursor = next;

  for (const auto& event : shown) {
    auto bytes = total_recall::read_total_recall_file(config_dir, event.screenshot_path);
    if (!bytes) continue;
    page.images.push_back(
        {.image_index = page.images.size() + 1,
         .event_id = event.id,
         .timestamp_ms = event.timestamp_ms,
         .seconds_before_trigger = latest_segment::saturating_sub(trigger_time_ms, event.timestamp_ms) / 1000,
         .trigger = std::string(total_recall::capture_trigger_name(event.trigger)),
         .capture_role = event.capture_role,
         .window = event.window,
         .conversation_key = event.conversation_key,
         .screenshot_path = event.screenshot_path,
         .description = latest_segment::image_description(event),
         .image_base64 = core::base64_encode(*bytes)});
  }
  if (!page.images.empty()) page.status = "loaded";
  return Page(std::move(page));
}

}  // namespace orvane::agent
