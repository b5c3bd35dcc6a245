#include "total_recall/episodes/episode_operations.h"

#include <algorithm>
#include <span>
#include <unordered_set>

#include "total_recall/episodes/episode_boundary.h"
#include "total_recall/episodes/episode_files.h"
#include "total_recall/episodes/legacy_migration.h"
#include "total_recall/event_store.h"
#include "total_recall/orderings.h"

namespace orvane::total_recall {

namespace fs = std::filesystem;

namespace episode_operations {

// "current.json", or else the newest open episode of the day files. Only
// without "current.json" are the day files looked at: a frame is recorded
// every few seconds, and a store of years holds thousands of them.
Result<std::optional<StoredEpisode>> find_current_episode(const fs::path& config_dir) {
  auto current = read_current_episode(config_dir);
  if (!current || *current) return current;
  auto files = load_episode_day_files(config_dir);
  if (!files) return fail(files.error());
  const StoredEpisode* best = nullptr;
  for (const auto& file : *files) {
    for (const auto& episode : file->episodes) {
      if (is_newer_open_episode(episode, best)) best = &episode;
    }
  }
  if (best == nullptr) return std::optional<StoredEpisode>{};
  return std::optional<StoredEpisode>(*best);
}

StoredEpisode open_episode_for(const TotalRecallEvent& event, std::string activity_key) {
  StoredEpisode episode;
  episode.id = activity_key + ":" + std::to_string(event.timestamp_ms);
  episode.activity_key = std::move(activity_key);
  episode.app = event.app;
  episode.start_ms = event.timestamp_ms;
  episode.end_ms = event.timestamp_ms;
  episode.status = kEpisodeOpen;
  return episode;
}

// Applies `change` to the first archived episode of that id, stores it and
// points "current.json" at the newest open episode left.
template <class Change>
Result<void> change_archived_episode(const fs::path& config_dir, std::string_view episode_id, Change&& change) {
  auto lock = lock_episode_store();
  auto episodes = load_archived_episodes(config_dir);
  if (!episodes) return fail(episodes.error());
  const auto found = std::find_if(episodes->begin(), episodes->end(),
                                  [&](const StoredEpisode& episode) { return episode.id == episode_id; });
  if (found == episodes->end()) return {};
  change(*found);
  if (auto archived = archive_episode(config_dir, *found); !archived) return archived;
  return refresh_current_episode(config_dir, *episodes);
}

// The captured events that these episodes name, from the day files their
// ids name, by id (of two with one id the later in the loader's order). Each
// is handed out as a copy until its last use by the episodes, which takes it.
class NamedEvents {
 public:
  static Result<NamedEvents> load(const fs::path& config_dir, std::span<const StoredEpisode* const> episodes) {
    NamedEvents named;
    std::unordered_set<std::string_view> ids;
    for (const StoredEpisode* episode : episodes) {
      for (const std::string& id : episode->event_ids) {
        ++named.slots_[id].uses;
        ids.insert(id);
      }
    }
    auto events = load_total_recall_events_with_ids(config_dir, ids);
    if (!events) return fail(events.error());
    named.events_ = std::move(*events);
    for (TotalRecallEvent& event : named.events_) {
      if (const auto slot = named.slots_.find(event.id); slot != named.slots_.end()) slot->second.event = &event;
    }
    return named;
  }
  std::optional<TotalRecallEvent> take(std::string_view id) {
    const auto found = slots_.find(id);
    if (found == slots_.end() || found->second.event == nullptr) return std::nullopt;
    Slot& slot = found->second;
    if (--slot.uses > 0) return *slot.event;
    return std::move(*slot.event);
  }

 private:
  struct Slot {
    TotalRecallEvent* event = nullptr;
    std::size_t uses = 0;
  };
  std::vector<TotalRecallEvent> events_;
  std::unordered_map<std::string_view, Slot> slots_;  // keyed by the episodes' own id texts
};

// The stored episodes in the store's order, pointing into its kept day files.
std::vector<const StoredEpisode*> episodes_in(const EpisodeDayFiles& files) {
  std::vector<const StoredEpisode*> episodes;
  for (const auto& file : files) {
    for (const auto& episode : file->episodes) episodes.push_back(&episode);
  }
  return episodes;
}

// The first stored episode of that id. Once migrated, an id that names its
// start is looked up in the day files of that time; a store of years holds
// thousands of them.
Result<std::optional<StoredEpisode>> find_stored_episode(const fs::path& config_dir, std::string_view episode_id) {
  auto lock = lock_episode_store();
  const auto first_of = [&](const EpisodeDayFiles& files) -> std::optional<StoredEpisode> {
    for (const auto& file : files) {
      for (const auto& episode : file->episodes) {
        if (episode.id == episode_id) return episode;
      }
    }
    return std::nullopt;
  };
  if (legacy_migration_done(config_dir)) {
    auto around = load_episode_day_files_around_id(config_dir, episode_id);
    if (!around) return fail(around.error());
    if (auto found = first_of(*around)) return found;
  }
  auto files = load_episode_store_files(config_dir);
  if (!files) return fail(files.error());
  return first_of(*files);
}

// The stored episodes newest end_ms first (stable), pointing into the kept
// day files that come with them.
Result<std::pair<EpisodeDayFiles, std::vector<const StoredEpisode*>>> newest_episodes(const fs::path& config_dir) {
  auto lock = lock_episode_store();
  auto files = load_episode_store_files(config_dir);
  if (!files) return fail(files.error());
  lock.unlock();  // the kept files do not change
  std::vector<const StoredEpisode*> episodes = episodes_in(*files);
  std::stable_sort(episodes.begin(), episodes.end(),
                   [](const StoredEpisode* a, const StoredEpisode* b) { return a->end_ms > b->end_ms; });
  return std::pair(std::move(*files), std::move(episodes));
}

// The stored episode with the events found for its ids: those in time
// order, and its times widened to theirs.
TotalRecallEpisode joined_with(const StoredEpisode& episode, std::vector<TotalRecallEvent> events) {
  TotalRecallEpisode joined{episode.id,     episode.activity_key,  episode.app,       episode.start_ms,
                            episode.end_ms, episode.event_ids,     std::move(events), episode.status,
                            episode.closed_reason, episode.run_id, episode.summary_uri};
  if (joined.events.empty()) return joined;
  sort_events_insert_step(joined.events);
  joined.event_ids.clear();
  for (const auto& event : joined.events) joined.event_ids.push_back(event.id);
  joined.start_ms = std::min(joined.start_ms, joined.events.front().timestamp_ms);
  joined.end_ms = std::max(joined.end_ms, joined.events.back().timestamp_ms);
  return joined;
}

}  // namespace episode_operations

Result<EpisodeEventUpdate> record_event_in_episode(const fs::path& config_dir, const TotalRecallEvent& event) {
  auto lock = lock_episode_store();
  std::string activity_key = event_activity_key(event);
  auto current = episode_operations::find_current_episode(config_dir);
  if (!current) return fail(current.error());

  std::optional<ClosedEpisode> closed;
  if (*current && !continues_episode(event, activity_key, (*current)->activity_key, (*current)->end_ms)) {
    StoredEpisode& ended = **current;
    ended.status = kEpisodeClosed;
    ended.closed_reason = "boundary";
    if (auto archived = archive_episode(config_dir, ended); !archived) return fail(archived.error());
    if (auto removed = remove_current_episode(config_dir); !removed) return fail(removed.error());
    closed = closed_episode_of(ended);
    current->reset();
  }
  StoredEpisode episode =
      *current ? std::move(**current) : episode_operations::open_episode_for(event, std::move(activity_key));
  if (std::find(episode.event_ids.begin(), episode.event_ids.end(), event.id) == episode.event_ids.end()) {
    episode.event_ids.push_back(event.id);
  }
  episode.end_ms = event.timestamp_ms;
  if (auto archived = archive_episode(config_dir, episode); !archived) return fail(archived.error());
  if (auto written = write_current_episode(config_dir, episode); !written) return fail(written.error());
  return EpisodeEventUpdate{event, std::move(episode), std::move(closed)};
}

Result<void> close_episode(const fs::path& config_dir, std::string_view episode_id, std::string_view reason) {
  return episode_operations::change_archived_episode(config_dir, episode_id, [&](StoredEpisode& episode) {
    if (episode.status == kEpisodeOpen) episode.status = kEpisodeClosed;
    episode.closed_reason = std::string(reason);
  });
}

Result<void> update_episode_status(const fs::path& config_dir, std::string_view episode_id, std::string_view status,
                                   std::optional<std::string> run_id, std::optional<std::string> summary_uri) {
  return episode_operations::change_archived_episode(config_dir, episode_id, [&](StoredEpisode& episode) {
    episode.status = std::string(status);
    if (run_id) episode.run_id = std::move(run_id);
    if (summary_uri) episode.summary_uri = std::move(summary_uri);
  });
}

// A page of episodes copies and joins only its own: the kept day files are
// shared, and the events come from the day files the page's episodes span.
Result<std::vector<TotalRecallEpisode>> list_episode_summaries(const fs::path& config_dir, std::size_t limit) {
  auto files = episode_operations::newest_episodes(config_dir);
  if (!files) return fail(files.error());
  std::vector<const StoredEpisode*>& episodes = files->second;
  if (limit > 0 && limit < episodes.size()) episodes.resize(limit);
  auto named = episode_operations::NamedEvents::load(config_dir, episodes);
  if (!named) return fail(named.error());
  std::vector<TotalRecallEpisode> joined;
  joined.reserve(episodes.size());
  const auto take = [&](std::string_view id) { return named->take(id); };
  for (const StoredEpisode* episode : episodes) joined.push_back(join_episode_events(*episode, take));
  return joined;
}

Result<void> visit_episode_summaries(const fs::path& config_dir,
                                     const std::function<bool(TotalRecallEpisode)>& visit) {
  constexpr std::size_t kPage = 50;
  auto files = episode_operations::newest_episodes(config_dir);
  if (!files) return fail(files.error());
  const std::vector<const StoredEpisode*>& episodes = files->second;
  for (std::size_t first = 0; first < episodes.size(); first += kPage) {
    const auto page = std::span(episodes).subspan(first, std::min(kPage, episodes.size() - first));
    auto named = episode_operations::NamedEvents::load(config_dir, page);
    if (!named) return fail(named.error());
    const auto take = [&](std::string_view id) { return named->take(id); };
    for (const StoredEpisode* episode : page) {
      if (!visit(join_episode_events(*episode, take))) return {};
    }
  }
  return {};
}

Result<std::optional<TotalRecallEpisode>> load_episode_with_events(const fs::path& config_dir,
                                                                   std::string_view episode_id) {
  auto lock = lock_episode_store();
  auto found = episode_operations::find_stored_episode(config_dir, episode_id);
  if (!found) return fail(found.error());
  lock.unlock();
  if (!*found) return std::optional<TotalRecallEpisode>{};
  const StoredEpisode* episode = &**found;
  auto named = episode_operations::NamedEvents::load(config_dir, std::span(&episode, 1));
  if (!named) return fail(named.error());
  return std::optional<TotalRecallEpisode>(
      join_episode_events(*episode, [&](std::string_view id) { return named->take(id); }));
}

Result<std::optional<std::vector<std::string>>> remove_episode_from_store(const fs::path& config_dir,
                                                                         std::string_view episode_id) {
  auto lock = lock_episode_store();
  auto episodes = load_episode_store(config_dir);
  if (!episodes) return fail(episodes.error());
  const auto found = std::find_if(episodes->begin(), episodes->end(),
                                  [&](const StoredEpisode& episode) { return episode.id == episode_id; });
  if (found == episodes->end()) return std::optional<std::vector<std::string>>{};
  std::vector<std::string> event_ids = std::move(found->event_ids);
  episodes->erase(found);
  if (auto written = rewrite_episode_store(config_dir, *episodes); !written) return fail(written.error());
  return std::optional<std::vector<std::string>>(std::move(event_ids));
}

TotalRecallEpisode join_episode_events(const StoredEpisode& episode,
                                       const std::unordered_map<std::string, TotalRecallEvent>& events_by_id) {
  std::vector<TotalRecallEvent> events;
  for (const auto& id : episode.event_ids) {
    if (auto found = events_by_id.find(id); found != events_by_id.end()) events.push_back(found->second);
  }
  return episode_operations::joined_with(episode, std::move(events));
}

TotalRecallEpisode join_episode_events(const StoredEpisode& episode,
                                       const std::function<std::optional<TotalRecallEvent>(std::string_view)>& take) {
  std::vector<TotalRecallEvent> events;
  for (const auto& id : episode.event_ids) {
    if (auto found = take(id)) events.push_back(std::move(*found));
  }
  return episode_operations::joined_with(episode, std::move(events));
}

}  // namespace orvane::total_recall
