#pragma once
// The episode store as its readers see it: on an installation that has not
// migrated yet, episodes are first rebuilt from the older layout (learning
// summaries and loose events), once, and the marker is written. Blocking.
#include <filesystem>
#include <vector>

#include "core/result.h"
#include "total_recall/episodes/episode.h"
#include "total_recall/episodes/episode_files.h"

namespace orvane::total_recall {

// The stored episodes; without the marker, those rebuilt from legacy
// summaries and the backfilled groups of unclaimed events are added first
// (a stored episode wins over a rebuilt one of the same id).
Result<std::vector<StoredEpisode>> load_episode_store(const std::filesystem::path& config_dir);
// The same episodes in the same order without copying them: the kept day
// files, or after a migration its list as one.
Result<EpisodeDayFiles> load_episode_store_files(const std::filesystem::path& config_dir);

}  // namespace orvane::total_recall
