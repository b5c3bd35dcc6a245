#include "total_recall/learning/evidence_events.h"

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

}  // namespace orvane::total_recall::learning
