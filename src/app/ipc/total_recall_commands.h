#pragma once
// The Total Recall commands: the home page's statistics, timeline of
// captured frames, their pictures, episodes and learning details, the
// deletions and the wipe; the installed-application catalog with its icons,
// and the data folder. Every body works with files or the desktop, so each
// runs that work on the blocking pool, never on the main thread.
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "app/ipc/typed_command.h"
#include "total_recall/app_catalog_json.h"
#include "total_recall/episodes/episode_json.h"
#include "total_recall/event_json.h"
#include "total_recall/learning/learning_records_json.h"

namespace orvane::app::ipc {

// Absent or null: the 200 newest; 0: all.
struct TotalRecallListArgs {
  std::optional<std::uint64_t> limit;
  static constexpr auto fields() { return std::tuple{arg_field("limit", &TotalRecallListArgs::limit)}; }
};
struct TotalRecallImageArgs {
  std::string path;  // a stored screenshot_path or thumb_path
  static constexpr auto fields() { return std::tuple{arg_field("path", &TotalRecallImageArgs::path)}; }
};
struct TotalRecallSegmentArgs {
  std::string segment_id;
  std::vector<std::string> event_ids;
  static constexpr auto fields() {
    return std::tuple{arg_field("segmentId", &TotalRecallSegmentArgs::segment_id),
                      arg_field("eventIds", &TotalRecallSegmentArgs::event_ids)};
  }
};
struct TotalRecallEpisodeArgs {
  std::string episode_id;
  static constexpr auto fields() { return std::tuple{arg_field("episodeId", &TotalRecallEpisodeArgs::episode_id)}; }
};
struct TotalRecallSegmentDetailArgs {
  std::string segment_id;
  std::vector<std::string> event_ids;
  std::int64_t start_ms = 0;
  std::int64_t end_ms = 0;
  static constexpr auto fields() {
    using A = TotalRecallSegmentDetailArgs;
    return std::tuple{arg_field("segmentId", &A::segment_id), arg_field("eventIds", &A::event_ids),
                      arg_field("startMs", &A::start_ms), arg_field("endMs", &A::end_ms)};
  }
};

Task<Answer<total_recall::TotalRecallStats>> get_total_recall_stats(CommandCall call);
Task<Answer<std::vector<total_recall::TotalRecallEvent>>> list_total_recall_events(CommandCall call,
                                                                                 TotalRecallListArgs args);
Task<Answer<Bytes>> get_total_recall_image(CommandCall call, TotalRecallImageArgs args);
Task<void> clear_total_recall_events(CommandCall call);
// How many of the listed events were removed.
Task<std::uint64_t> delete_total_recall_segment(CommandCall call, TotalRecallSegmentArgs args);
Task<Answer<std::vector<total_recall::TotalRecallEpisode>>> list_total_recall_episodes(CommandCall call,
                                                                                     TotalRecallListArgs args);
Task<Answer<total_recall::TotalRecallEpisode>> get_total_recall_episode(CommandCall call,
                                                                        TotalRecallEpisodeArgs args);
// The episode's events, then the episode; 0 for an id no episode has.
Task<std::uint64_t> delete_total_recall_episode(CommandCall call, TotalRecallEpisodeArgs args);
Task<Answer<total_recall::learning::TotalRecallLearningDetail>> get_total_recall_learning_detail(
    CommandCall call, TotalRecallSegmentDetailArgs args);
Task<Answer<total_recall::learning::TotalRecallLearningDetail>> get_total_recall_episode_learning_detail(
    CommandCall call, TotalRecallEpisodeArgs args);

struct TotalRecallLearningArgs {
  std::string segment_id;
  std::vector<std::string> event_ids;
  std::int64_t start_ms = 0;
  std::int64_t end_ms = 0;
  std::optional<bool> retry;
  static constexpr auto fields() {
    using A = TotalRecallLearningArgs;
    return std::tuple{arg_field("segmentId", &A::segment_id), arg_field("eventIds", &A::event_ids),
                      arg_field("startMs", &A::start_ms), arg_field("endMs", &A::end_ms), arg_field("retry", &A::retry)};
  }
};
struct TotalRecallEpisodeLearningArgs {
  std::string episode_id;
  std::optional<bool> retry;
  static constexpr auto fields() {
    using A = TotalRecallEpisodeLearningArgs;
    return std::tuple{arg_field("episodeId", &A::episode_id), arg_field("retry", &A::retry)};
  }
};

// Both learn now and answer with the learning detail (also of a failed learning).
Task<Answer<total_recall::learning::TotalRecallLearningDetail>> run_total_recall_learning(
    CommandCall call, TotalRecallLearningArgs args);
Task<Answer<total_recall::learning::TotalRecallLearningDetail>> run_total_recall_episode_learning(
    CommandCall call, TotalRecallEpisodeLearningArgs args);

struct AppIconSourceArgs {
  std::string bundle_path;  // one icon source
  static constexpr auto fields() { return std::tuple{arg_field("bundlePath", &AppIconSourceArgs::bundle_path)}; }
};
struct AppIconSourcesArgs {
  std::vector<std::string> icon_sources;  // candidates, best first
  static constexpr auto fields() { return std::tuple{arg_field("iconSources", &AppIconSourcesArgs::icon_sources)}; }
};

// The applications installed on this desktop, sorted by label.
Task<std::vector<total_recall::AppCatalogEntry>> list_total_recall_installed_apps(CommandCall call);
// A PNG data URL, or null when the source names no icon.
Task<std::optional<std::string>> get_total_recall_app_icon_data_url(CommandCall call, AppIconSourceArgs args);
// The first source's icon that there is; failures count as no icon.
Task<std::optional<std::string>> get_total_recall_app_icon_data_url_from_sources(CommandCall call,
                                                                                AppIconSourcesArgs args);
// Creates the data folder where missing and opens it in the file manager.
Task<void> open_total_recall_dir(CommandCall call);

}  // namespace orvane::app::ipc
