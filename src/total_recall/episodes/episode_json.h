#pragma once
// The JSON forms of the episode records, compiled once in episode_json.cpp:
// compact, keys in declaration order, empty optional keys left out. A stored
// episode reads with its three optional keys absent or null, also as an
// array that ends after `status`, `closed_reason` or `run_id`.
//
//   Result<StoredEpisode> episode = json::read_text<StoredEpisode>(line);
#include "json/read_write.h"
#include "json/record.h"
#include "json/record_codec.h"
#include "total_recall/episodes/episode.h"
#include "total_recall/event_json.h"

namespace orvane::json {

#define ORVANE_EPISODE_CODEC(T)                            \
  template <>                                              \
  struct Codec<total_recall::T> : RecordCodec<total_recall::T> {}; \
  extern template struct RecordCodec<total_recall::T>;
ORVANE_EPISODE_CODEC(StoredEpisode)
ORVANE_EPISODE_CODEC(TotalRecallEpisode)
ORVANE_EPISODE_CODEC(ClosedEpisode)
ORVANE_EPISODE_CODEC(EpisodeSnapshotUpdate)
ORVANE_EPISODE_CODEC(EpisodeEventPayload)
#undef ORVANE_EPISODE_CODEC

template <>
struct TaggedTraits<total_recall::EpisodeUpdatePayload> {
  static constexpr std::string_view name = "EpisodeUpdatePayload";
  static constexpr std::string_view tag_key = "kind";
  static constexpr std::string_view tags[] = {"event", "snapshot"};
};
template <>
struct Codec<total_recall::EpisodeUpdatePayload> : TaggedCodec<total_recall::EpisodeUpdatePayload> {};
extern template struct TaggedCodec<total_recall::EpisodeUpdatePayload>;

}  // namespace orvane::json
