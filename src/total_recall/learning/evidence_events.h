#pragma once
// The stored events a candidate cites. Blocking file work.
#include <filesystem>
#include <string>
#include <vector>

#include "core/result.h"
#include "total_recall/event.h"

namespace orvane::total_recall::learning {

// The events whose id is one of `ids`, read from the day files their ids
// name (load_total_recall_events_with_ids).
Result<std::vector<TotalRecallEvent>> load_evidence_events(const std::filesystem::path& config_dir,
                                                           const std::vector<std::string>& ids);

// What dictation or the voice assistant pasted: a draft, not the user's final text.
bool is_voice_draft(const TotalRecallEvent& event);

// The events whose id is in `ids`, in their order.
std::vector<TotalRecallEvent> keep_evidence_events(const std::vector<TotalRecallEvent>& events,
                                                   const std::vector<std::string>& ids);

}  // namespace orvane::total_recall::learning
