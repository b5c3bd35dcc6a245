#include "total_recall/learning/evidence_events.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <set>
#include <unordered_set>

#include "total_recall/event_store.h"
#include "total_recall/store_paths.h"

namespace orvane::total_recall::learning {

namespace evidence_events {

constexpr std::int64_t kDayMs = 24LL * 60 * 60 * 1000;

// The capture time in a captured event's id.
std::optional<std::int64_t> id_timestamp_ms(std::string_view id) {
  if (!id.starts_with("tr_")) return std::nullopt;
  id.remove_prefix(3);
  std::int64_t ms = 0;
  const auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), ms);
  if (error != std::errc() || end == id.data() || end == id.data() + id.size() || *end != '_') return std::nullopt;
  return ms;
}

}  // namespace evidence_events

using namespace evidence_events;

bool is_voice_draft(const TotalRecallEvent& event) {
  return event.trigger == CaptureTrigger::voice_input_paste || event.trigger == CaptureTrigger::voice_assistant_paste;
}

std::vector<TotalRecallEvent> keep_evidence_events(const std::vector<TotalRecallEvent>& events,
                                                   const std::vector<std::string>& ids) {
  const std::unordered_set<std::string> wanted(ids.begin(), ids.end());
  std::vector<TotalRecallEvent> kept;
  for (const TotalRecallEvent& event : events) {
    if (wanted.contains(event.id)) kept.push_back(event);
  }
  return kept;
}

Result<std::vector<TotalRecallEvent>> load_evidence_events(const std::filesystem::path& config_dir,
                                                           const std::vector<std::string>& ids) {
  if (ids.empty()) return std::vector<TotalRecallEvent>{};
  // A day file is named by the local date when the frame was stored; the
  // neighbouring days cover a time zone changed since.
  std::set<std::filesystem::path> day_files;
  for (const std::string& id : ids) {
    const auto ms = id_timestamp_ms(id);
    if (!ms) {
      auto all = load_total_recall_events(config_dir, 0);
      if (!all) return all;
      return keep_evidence_events(*all, ids);
    }
    for (const std::int64_t shift : {-kDayMs, std::int64_t{0}, kDayMs})
      day_files.insert(event_day_file_path(config_dir, *ms + shift));
  }
  std::vector<TotalRecallEvent> events;
  for (const std::filesystem::path& path : day_files) {
    std::error_code error;
    if (!std::filesystem::exists(path, error)) continue;
    auto day = read_event_day_file(path);
    if (!day) return fail(day.error());
    for (TotalRecallEvent& event : *day) events.push_back(std::move(event));
  }
  return keep_evidence_events(events, ids);
}

Result<std::vector<TotalRecallEvent>> load_episode_evidence(const std::filesystem::path& config_dir,
                                                            const ReadEpisodeArgs& episode,
                                                            const std::vector<std::string>& ids) {
  auto events = load_evidence_events(config_dir, ids);
  if (!events) return events;
  const std::unordered_set<std::string_view> listed(episode.event_ids.begin(), episode.event_ids.end());
  std::erase_if(*events, [&](const TotalRecallEvent& event) {
    return listed.empty() ? event.timestamp_ms < episode.start_ms || event.timestamp_ms > episode.end_ms
                          : !listed.contains(event.id);
  });
  return events;
}

bool cites_only(const std::vector<TotalRecallEvent>& events, const std::vector<std::string>& ids) {
  std::unordered_set<std::string_view> known;
  for (const TotalRecallEvent& event : events) known.insert(event.id);
  return std::all_of(ids.begin(), ids.end(), [&](const std::string& id) { return known.contains(id); });
}

}  // namespace orvane::total_recall::learning
