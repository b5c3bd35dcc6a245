#pragma once
// The records of the episode store: an episode as stored, the same joined
// with its events, the short record of an episode recording just closed, the
// result of recording, and the two payloads of "total-recall-episode-updated".
// Their JSON forms are in episode_json.h.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "total_recall/event.h"

namespace orvane::total_recall {

inline constexpr const char* kEpisodeOpen = "open";
inline constexpr const char* kEpisodeClosed = "closed";

// One line of a day file in memory/.total-recall/episodes.
struct StoredEpisode {
  std::string id{};  // the activity key, ":" and start_ms, for an episode opened by recording
  std::string activity_key{};
  std::string app{};  // the opening event's app, untrimmed
  std::int64_t start_ms = 0;  // Unix ms of the opening event; chooses the day file
  std::int64_t end_ms = 0;  // Unix ms of the event recorded last
  std::vector<std::string> event_ids{};  // recording order, no repeats
  std::string status{};  // "open", "closed", or a learning state
  std::optional<std::string> closed_reason{};
  std::optional<std::string> run_id{};
  std::optional<std::string> summary_uri{};  // "recall://summary/..."

  bool operator==(const StoredEpisode&) const = default;
};

// An episode with the events its ids still find, as listing and reading give it.
struct TotalRecallEpisode {
  std::string id{};
  std::string activity_key{};
  std::string app{};
  std::int64_t start_ms = 0;  // widened to the events found
  std::int64_t end_ms = 0;
  std::vector<std::string> event_ids{};  // of the events found; the stored ones when none is
  std::vector<TotalRecallEvent> events{};  // by time, then id
  std::string status{};
  std::optional<std::string> closed_reason{};
  std::optional<std::string> run_id{};
  std::optional<std::string> summary_uri{};

  bool operator==(const TotalRecallEpisode&) const = default;
};

struct ClosedEpisode {
  std::string id{};
  std::string status{};
  std::optional<std::string> closed_reason{};
  std::int64_t end_ms = 0;

  bool operator==(const ClosedEpisode&) const = default;
};

ClosedEpisode closed_episode_of(const StoredEpisode& episode);

// What recording one event did.
struct EpisodeEventUpdate {
  TotalRecallEvent event{};
  StoredEpisode episode{};  // as stored after the event joined it
  std::optional<ClosedEpisode> closed_episode{};  // the episode this event ended

  bool operator==(const EpisodeEventUpdate&) const = default;
};

// "total-recall-episode-updated" after learning changed an episode.
struct EpisodeSnapshotUpdate {
  TotalRecallEpisode episode{};
};

// "total-recall-episode-updated" after the capture recorded an event: the
// stored episode's fields, the event and the episode it closed.
struct EpisodeEventPayload {
  std::string episode_id{};
  std::string activity_key{};
  std::string app{};
  std::int64_t start_ms = 0;
  std::int64_t end_ms = 0;
  std::vector<std::string> event_ids{};
  std::string status{};
  std::optional<std::string> closed_reason{};
  std::optional<std::string> run_id{};
  std::optional<std::string> summary_uri{};
  TotalRecallEvent event{};
  std::optional<ClosedEpisode> closed_episode{};
};

// The payload of "total-recall-episode-updated", told apart by its "kind".
using EpisodeUpdatePayload = std::variant<EpisodeEventPayload, EpisodeSnapshotUpdate>;

EpisodeUpdatePayload episode_snapshot_update(TotalRecallEpisode episode);
EpisodeUpdatePayload episode_event_payload(EpisodeEventUpdate update);

}  // namespace orvane::total_recall
