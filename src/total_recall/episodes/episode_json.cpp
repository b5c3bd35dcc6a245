#include "total_recall/episodes/episode_json.h"

#include <tuple>

namespace orvane::json {

template <>
struct RecordTraits<total_recall::StoredEpisode> {
  using R = total_recall::StoredEpisode;
  static constexpr std::string_view name = "StoredEpisode";
  static constexpr auto fields = std::tuple{
      field("id", &R::id),
      field("activity_key", &R::activity_key),
      field("app", &R::app),
      field("start_ms", &R::start_ms),
      field("end_ms", &R::end_ms),
      field("event_ids", &R::event_ids),
      field("status", &R::status),
      // Defaulted, so that an array form may end before them.
      field("closed_reason", &R::closed_reason, defaulted, omit_when_absent),
      field("run_id", &R::run_id, defaulted, omit_when_absent),
      field("summary_uri", &R::summary_uri, defaulted, omit_when_absent),
  };
};

template <>
struct RecordTraits<total_recall::TotalRecallEpisode> {
  using R = total_recall::TotalRecallEpisode;
  static constexpr std::string_view name = "TotalRecallEpisode";
  static constexpr auto fields = std::tuple{
      field("id", &R::id),
      field("activity_key", &R::activity_key),
      field("app", &R::app),
      field("start_ms", &R::start_ms),
      field("end_ms", &R::end_ms),
      field("event_ids", &R::event_ids),
      field("events", &R::events),
      field("status", &R::status),
      field("closed_reason", &R::closed_reason, omit_when_absent),
      field("run_id", &R::run_id, omit_when_absent),
      field("summary_uri", &R::summary_uri, omit_when_absent),
  };
};

template <>
struct RecordTraits<total_recall::ClosedEpisode> {
  using R = total_recall::ClosedEpisode;
  static constexpr std::string_view name = "ClosedEpisode";
  static constexpr auto fields = std::tuple{
      field("id", &R::id),
      field("status", &R::status),
      field("closed_reason", &R::closed_reason, omit_when_absent),
      field("end_ms", &R::end_ms),
  };
};

template <>
struct RecordTraits<total_recall::EpisodeSnapshotUpdate> {
  using R = total_recall::EpisodeSnapshotUpdate;
  static constexpr std::string_view name = "EpisodeSnapshotUpdate";
  static constexpr auto fields = std::tuple{
      field("episode", &R::episode),
  };
};

template <>
struct RecordTraits<total_recall::EpisodeEventPayload> {
  using R = total_recall::EpisodeEventPayload;
  static constexpr std::string_view name = "EpisodeEventPayload";
  static constexpr auto fields = std::tuple{
      field("episode_id", &R::episode_id),
      field("activity_key", &R::activity_key),
      field("app", &R::app),
      field("start_ms", &R::start_ms),
      field("end_ms", &R::end_ms),
      field("event_ids", &R::event_ids),
      field("status", &R::status),
      field("closed_reason", &R::closed_reason, omit_when_absent),
      field("run_id", &R::run_id, omit_when_absent),
      field("summary_uri", &R::summary_uri, omit_when_absent),
      field("event", &R::event),
      field("closed_episode", &R::closed_episode, omit_when_absent),
  };
};

template struct RecordCodec<total_recall::StoredEpisode>;
template struct RecordCodec<total_recall::TotalRecallEpisode>;
template struct RecordCodec<total_recall::ClosedEpisode>;
template struct RecordCodec<total_recall::EpisodeSnapshotUpdate>;
template struct RecordCodec<total_recall::EpisodeEventPayload>;
template struct TaggedCodec<total_recall::EpisodeUpdatePayload>;

}  // namespace orvane::json
