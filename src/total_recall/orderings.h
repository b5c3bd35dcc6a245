#pragma once
// Orderings, keys and small conversions over events and episodes that their
// callers rely on. Sorts are stable: elements equal in every key keep their
// order; text keys compare byte by byte.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "total_recall/episodes/episode.h"
#include "total_recall/event.h"

namespace orvane::total_recall {

// By timestamp_ms, then id, both ascending.
void sort_events_insert_step(std::vector<TotalRecallEvent>& events);

// By the trigger's context-screenshot preference, then newest first.
void order_context_screenshots(std::vector<TotalRecallEvent>& candidates);

// By the trigger's skip-statistics position, then reason: the order of a
// day's skip-statistics file.
void order_skip_stat_entries(std::vector<TotalRecallSkipStatEntry>& entries);

// An episode named in an old learning summary note.
struct LegacySummaryEntry {
  std::string episode_id;
  std::string file_stem;
  std::int64_t start = 0;  // the number after the id's last ":"
};
// By start, then episode id.
void order_legacy_summary_entries(std::vector<LegacySummaryEntry>& entries);

// Inserts every event under its id; a later event replaces an earlier one.
void extend_event_index(std::unordered_map<std::string, TotalRecallEvent>& index,
                        std::vector<TotalRecallEvent> events);

// The activity an event belongs to: the trimmed conversation key up to its
// first ":" (the whole key without one); else the trimmed app; else
// "unknown-app".
std::string event_activity_key(const TotalRecallEvent& event);

// Copies, in input order, of the events at or after `start_ms` of the
// activity whose ids are not claimed yet.
std::vector<TotalRecallEvent> collect_legacy_activity_events(const std::vector<TotalRecallEvent>& events,
                                                             std::int64_t start_ms, std::string_view activity_key,
                                                             const std::unordered_set<std::string>& claimed_ids);

// Keeps the first episode of each id, in order.
void retain_episodes_matching(std::vector<StoredEpisode>& episodes);

// One screenshot chosen for the context tool, and the image item it becomes.
struct ChosenContextScreenshot {
  std::string screenshot_path;
  std::string description;
  std::string image_base64;  // the JPEG's bytes
};
struct TotalRecallContextImage {
  std::string image_base64;
  std::string mime;  // "image/jpeg"
  std::string screenshot_path;
  std::string description;

  bool operator==(const TotalRecallContextImage&) const = default;
};
std::vector<TotalRecallContextImage> format_total_recall_context_page(std::vector<ChosenContextScreenshot> chosen);

}  // namespace orvane::total_recall
