#include "total_recall/learning/evidence_events.h"

#include <algorithm>
#include <unordered_set>

#include "total_recall/event_store.h"

namespace orvane::total_recall::learning {

bool is_voice_draft(const TotalRecallEvent& event) {
  return event.trigger == CaptureTrigger::voice_input_paste || event.trigger == CaptureTrigger::voice_assistant_paste;
}

std::vector<TotalRecallEvent> keep_evidence_events(const std::vector<TotalRecallEvent>& events,
                                                   const std::vector<std::string>& ids) {
  const std::unordered_set<std::string> wanted(ids.begin(), ids.end());
  std::vector<TotalRecallEvent> kept;
  for (const TotalRecallEvent& event : events) {
    if (wanted.contains(event.id)) kept.push_back(event);
  }
  return kept;
}

Result<std::vector<TotalRecallEvent>> load_evidence_events(const std::filesystem::path& config_dir,
                                                           const std::vector<std::string>& ids) {
  return load_total_recall_events_with_ids(config_dir, {ids.begin(), ids.end()});
}

Result<std::vector<TotalRecallEvent>> load_episode_evidence(const std::filesystem::path& config_dir,
                                                            const ReadEpisodeArgs& episode,
                                                            const std::vector<std::string>& ids) {
  auto events = load_evidence_events(config_dir, ids);
  if (!events) return events;
  const std::unordered_set<std::string_view> listed(episode.event_ids.begin(), episode.event_ids.end());
  std::erase_if(*events, [&](const TotalRecallEvent& event) {
    return listed.empty() ? event.timestamp_ms < episode.start_ms || event.timestamp_ms > episode.end_ms
                          : !listed.contains(event.id);
  });
  return events;
}

bool cites_only(const std::vector<TotalRecallEvent>& events, const std::vector<std::string>& ids) {
  std::unordered_set<std::string_view> known;
  for (const TotalRecallEvent& event : events) known.insert(event.id);
  return std::all_of(ids.begin(), ids.end(), [&](const std::string& id) { return known.contains(id); });
}

}  // namespace orvane::total_recall::learning
