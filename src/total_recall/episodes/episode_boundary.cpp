#include "total_recall/episodes/episode_boundary.h"

#include <limits>

namespace orvane::total_recall {

bool continues_episode(const TotalRecallEvent& event, std::string_view event_key, std::string_view episode_key,
                       std::int64_t episode_end_ms) {
  if (event_key != episode_key) return false;
  std::int64_t gap = 0;
  if (__builtin_sub_overflow(event.timestamp_ms, episode_end_ms, &gap)) {
    gap = episode_end_ms < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  }
  if (gap > kEpisodeMaxGapMs) return false;
  return event.trigger != CaptureTrigger::window_focus || gap < kWindowFocusMaxGapMs;
}

}  // namespace orvane::total_recall
