#pragma once
// The stored events a candidate cites. Blocking file work.
#include <filesystem>
#include <string>
#include <vector>

#include "core/result.h"
#include "total_recall/event.h"
#include "total_recall/learning/learning_input.h"

namespace orvane::total_recall::learning {

// The events whose id is one of `ids`, read from the day files their ids
// name (load_total_recall_events_with_ids).
Result<std::vector<TotalRecallEvent>> load_evidence_events(const std::filesystem::path& config_dir,
                                                           const std::vector<std::string>& ids);

// The cited events that belong to the run's `episode` (one of its listed
// ids, or without a list, inside its time range); any other id, forged or
// of another episode, finds nothing.
Result<std::vector<TotalRecallEvent>> load_episode_evidence(const std::filesystem::path& config_dir,
                                                            const ReadEpisodeArgs& episode,
                                                            const std::vector<std::string>& ids);

// Whether every id in `ids` names one of `events`.
bool cites_only(const std::vector<TotalRecallEvent>& events, const std::vector<std::string>& ids);

// What dictation or the voice assistant pasted: a draft, not the user's final text.
bool is_voice_draft(const TotalRecallEvent& event);

// The events whose id is in `ids`, in their order.
std::vector<TotalRecallEvent> keep_evidence_events(const std::vector<TotalRecallEvent>& events,
                                                   const std::vector<std::string>& ids);

}  // namespace orvane::total_recall::learning
