#pragma once
// When an event still belongs to the open episode: the same activity, at
// most three minutes after its last event, and below thirty seconds for a
// window focus. Automatic learning cuts its segments by the same rule.
#include <cstdint>
#include <string_view>

#include "total_recall/event.h"

namespace orvane::total_recall {

inline constexpr std::int64_t kEpisodeMaxGapMs = 180000;
inline constexpr std::int64_t kWindowFocusMaxGapMs = 30000;  // exclusive

// `event_key` is the event's activity key; an older event (a negative gap)
// continues an episode of its activity.
bool continues_episode(const TotalRecallEvent& event, std::string_view event_key, std::string_view episode_key,
                       std::int64_t episode_end_ms);

}  // namespace orvane::total_recall
