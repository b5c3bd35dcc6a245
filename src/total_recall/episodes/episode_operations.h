#pragma once
// What the rest of the system does with episodes: the capture records every
// stored event, learning closes episodes and moves their status, and the
// front end and the agent tools list, read and remove them. Each operation
// holds the store's lock for its whole run (episode_files.h). Recording,
// closing and status updates never migrate; listing, reading and removal
// read the store through load_episode_store. Blocking file work.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/result.h"
#include "total_recall/episodes/episode.h"

namespace orvane::total_recall {

// The event joins the current episode, or closes it ("boundary") and opens
// one whose id is the activity key, ":" and the event's time.
Result<EpisodeEventUpdate> record_event_in_episode(const std::filesystem::path& config_dir,
                                                   const TotalRecallEvent& event);

// "open" becomes "closed", any other status stays; the reason is replaced.
// An id that is not stored changes nothing.
Result<void> close_episode(const std::filesystem::path& config_dir, std::string_view episode_id,
                           std::string_view reason);

// run_id and summary_uri change only when given.
Result<void> update_episode_status(const std::filesystem::path& config_dir, std::string_view episode_id,
                                   std::string_view status, std::optional<std::string> run_id,
                                   std::optional<std::string> summary_uri);

// Newest end_ms first (stable); `limit` 0 keeps all.
Result<std::vector<TotalRecallEpisode>> list_episode_summaries(const std::filesystem::path& config_dir,
                                                               std::size_t limit);
// The same episodes in the same order, joined a page at a time so that only
// a page's events are held, until `visit` returns false.
Result<void> visit_episode_summaries(const std::filesystem::path& config_dir,
                                     const std::function<bool(TotalRecallEpisode)>& visit);

Result<std::optional<TotalRecallEpisode>> load_episode_with_events(const std::filesystem::path& config_dir,
                                                                   std::string_view episode_id);

// The removed episode's event ids; none when no episode has that id. Its
// events stay for the caller to delete.
Result<std::optional<std::vector<std::string>>> remove_episode_from_store(const std::filesystem::path& config_dir,
                                                                         std::string_view episode_id);

TotalRecallEpisode join_episode_events(const StoredEpisode& episode,
                                       const std::unordered_map<std::string, TotalRecallEvent>& events_by_id);
// The same with the event that `take` gives for an id (none when there is none).
TotalRecallEpisode join_episode_events(const StoredEpisode& episode,
                                       const std::function<std::optional<TotalRecallEvent>(std::string_view)>& take);

}  // namespace orvane::total_recall
