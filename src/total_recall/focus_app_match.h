#pragma once
// Whether an episode belongs to the application that had the focus: the
// recent-segment lookup of the voice assistant keeps only such episodes.
// Pure; any thread.
#include <optional>

#include "input/focus_info.h"
#include "total_recall/episodes/episode.h"

namespace orvane::total_recall {

// No focus: every episode. Otherwise the trimmed app name or bundle id (not
// empty) equals, byte for byte, one trimmed non-empty text of the episode: its
// activity key, its app, an event's app, or the head of an event's
// conversation key before the first ":".
bool episode_matches_focus_app(const std::optional<input::FocusInfo>& focus, const TotalRecallEpisode& episode);

}  // namespace orvane::total_recall
