// The read mode of total_recall_context: one episode's metadata, summary,
// event metadata and, on request, its first readable screenshots.
#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "agent_tools/total_recall_context/context_results.h"
#include "agent_tools/total_recall_context/episode_summary.h"
#include "agent_tools/total_recall_context/total_recall_context_tool.h"
#include "agent_tools/total_recall_learning/tool_arguments.h"
#include "core/base64.h"
#include "core/text.h"
#include "json/read_write.h"
#include "total_recall/capture_trigger.h"
#include "total_recall/episodes/episode_operations.h"
#include "total_recall/store_paths.h"

namespace orvane::agent {

namespace episode_read {

struct EpisodeImages {
  json::Value evidence = json::Value::array();
  std::vector<total_recall::ChosenContextScreenshot> chosen;
};

// The screenshots of the first `max_events` events that can be read, at most `max_images`.
EpisodeImages collect_images(const std::filesystem::path& config_dir,
                             const std::vector<total_recall::TotalRecallEvent>& events, std::size_t max_events,
                             std::size_t max_images) {
  EpisodeImages images;
  const std::size_t looked_at = std::min(max_events, events.size());
  for (std::size_t i = 0; i < looked_at && images.chosen.size() < max_images; ++i) {
    const auto& event = events[i];
    auto bytes = total_recall::read_total_recall_file(config_dir, event.screenshot_path);
    if (!bytes) continue;
    images.evidence.push_back({{"image_index", images.chosen.size() + 1},
                               {"event_id", event.id},
                               {"timestamp_ms", event.timestamp_ms},
                               {"trigger", total_recall::capture_trigger_name(event.trigger)},
                               {"screenshot_path", event.screenshot_path}});
    images.chosen.push_back(
        {event.screenshot_path, "Total Recall screenshot for event " + event.id, core::base64_encode(*bytes)});
  }
  return images;
}

std::size_t capped(const std::optional<MachineWordCount>& argument, std::uint64_t absent, std::uint64_t cap) {
  return static_cast<std::size_t>(std::clamp<std::uint64_t>(argument ? argument->value : absent, 1, cap));
}

}  // namespace episode_read

ToolOutcome read_episode_context(const TotalRecallContextArgs& args, const std::filesystem::path& config_dir) {
  const std::string episode_id = args.episode_id ? core::trimmed(*args.episode_id) : std::string();
  if (episode_id.empty()) return std::unexpected("episode_id is required when mode=read");
  auto loaded = total_recall::load_episode_with_events(config_dir, episode_id);
  if (!loaded) return std::unexpected(std::move(loaded.error()));
  if (!*loaded) return std::unexpected("Total Recall episode not found: " + episode_id);
  const total_recall::TotalRecallEpisode& episode = **loaded;

  const std::size_t max_events = episode_read::capped(args.max_events, 30, 100);
  const std::size_t max_images = episode_read::capped(args.max_images, 4, 8);
  const bool include_events = args.include_events.value_or(true);

  std::optional<std::string> summary;
  if (args.include_summary.value_or(true)) {
    auto read = load_episode_summary(config_dir, episode.summary_uri);
    if (!read) return std::unexpected(std::move(read.error()));
    summary = std::move(*read);
  }
  json::Value events = json::Value::array();
  if (include_events) {
    for (std::size_t i = 0; i < std::min(max_events, episode.events.size()); ++i) {
      events.push_back(episode_event_metadata(episode.events[i]));
    }
  }
  episode_read::EpisodeImages images;
  if (args.include_images.value_or(false)) {
    images = episode_read::collect_images(config_dir, episode.events, max_events, max_images);
  }
  const std::size_t images_returned = images.chosen.size();
  const json::Value document{{"status", "loaded"},
                             {"mode", "read"},
                             {"episode", episode_metadata(episode)},
                             {"summary", string_or_null(summary)},
                             {"events", std::move(events)},
                             {"events_truncated", include_events && episode.events.size() > max_events},
                             {"image_evidence", std::move(images.evidence)},
                             {"images_returned", images_returned}};
  std::string content;
  try {
    content = json::write_pretty(document);
  } catch (const std::exception& failure) {
    return std::unexpected(std::string("Failed to serialize Total Recall context: ") + failure.what());
  }
  ToolResult result{.title = std::string(kTotalRecallContextTitle),
                    .output = std::move(content),
                    .preview = std::to_string(episode.events.size()) + " events, " + std::to_string(images_returned) +
                               " images"};
  if (images_returned > 0) {
    result.data = context_image_data(std::move(images.chosen));
    (*result.data)["episode_id"] = episode_id;
  }
  return result;
}

}  // namespace orvane::agent
