#include "total_recall/orderings.h"

#include <algorithm>

#include "core/text.h"
#include "total_recall/capture_trigger_table.h"

namespace orvane::total_recall {

void sort_events_insert_step(std::vector<TotalRecallEvent>& events) {
  std::stable_sort(events.begin(), events.end(), [](const TotalRecallEvent& a, const TotalRecallEvent& b) {
    if (a.timestamp_ms != b.timestamp_ms) return a.timestamp_ms < b.timestamp_ms;
    return a.id < b.id;
  });
}

void order_context_screenshots(std::vector<TotalRecallEvent>& candidates) {
  std::stable_sort(candidates.begin(), candidates.end(), [](const TotalRecallEvent& a, const TotalRecallEvent& b) {
    const auto rank_a = capture_trigger_facts(a.trigger).context_screenshot_rank;
    const auto rank_b = capture_trigger_facts(b.trigger).context_screenshot_rank;
    if (rank_a != rank_b) return rank_a < rank_b;
    return a.timestamp_ms > b.timestamp_ms;
  });
}

void order_skip_stat_entries(std::vector<TotalRecallSkipStatEntry>& entries) {
  std::stable_sort(entries.begin(), entries.end(),
                   [](const TotalRecallSkipStatEntry& a, const TotalRecallSkipStatEntry& b) {
                     const auto rank_a = capture_trigger_facts(a.trigger).skip_stats_rank;
                     const auto rank_b = capture_trigger_facts(b.trigger).skip_stats_rank;
                     if (rank_a != rank_b) return rank_a < rank_b;
                     return a.reason < b.reason;
                   });
}

void order_legacy_summary_entries(std::vector<LegacySummaryEntry>& entries) {
  std::stable_sort(entries.begin(), entries.end(), [](const LegacySummaryEntry& a, const LegacySummaryEntry& b) {
    if (a.start != b.start) return a.start < b.start;
    return a.episode_id < b.episode_id;
  });
}

void extend_event_index(std::unordered_map<std::string, TotalRecallEvent>& index,
                        std::vector<TotalRecallEvent> events) {
  for (auto& event : events) {
    std::string id = event.id;
    index.insert_or_assign(std::move(id), std::move(event));
  }
}

std::string event_activity_key(const TotalRecallEvent& event) {
  if (event.conversation_key) {
    const std::string_view key = core::trim_white_space(*event.conversation_key);
    const std::string_view before_colon = core::trim_white_space(key.substr(0, key.find(':')));
    if (!before_colon.empty()) return std::string(before_colon);
  }
  const std::string_view app = core::trim_white_space(event.app);
  return app.empty() ? std::string("unknown-app") : std::string(app);
}

std::vector<TotalRecallEvent> collect_legacy_activity_events(const std::vector<TotalRecallEvent>& events,
                                                             std::int64_t start_ms, std::string_view activity_key,
                                                             const std::unordered_set<std::string>& claimed_ids) {
  std::vector<TotalRecallEvent> out;
  for (const auto& event : events) {
    if (event.timestamp_ms < start_ms || claimed_ids.contains(event.id)) continue;
    if (event_activity_key(event) == activity_key) out.push_back(event);
  }
  return out;
}

void retain_episodes_matching(std::vector<StoredEpisode>& episodes) {
  std::unordered_set<std::string> seen;
  std::erase_if(episodes, [&](const StoredEpisode& episode) { return !seen.insert(episode.id).second; });
}

std::vector<TotalRecallContextImage> format_total_recall_context_page(std::vector<ChosenContextScreenshot> chosen) {
  std::vector<TotalRecallContextImage> items;
  items.reserve(chosen.size());
  for (auto& shot : chosen) {
    items.push_back({std::move(shot.image_base64), "image/jpeg", std::move(shot.screenshot_path),
                     std::move(shot.description)});
  }
  return items;
}

}  // namespace orvane::total_recall
