#include "total_recall/event_store.h"

#include <algorithm>
#include <charconv>
#include <mutex>
#include <set>
#include <unordered_set>

#include "core/append_line.h"
#include "core/read_file.h"
#include "core/system_error.h"
#include "core/text.h"
#include "log/log.h"
#include "total_recall/day_files.h"
#include "total_recall/event_json.h"
#include "total_recall/learning_hooks.h"
#include "total_recall/log_target.h"
#include "total_recall/orderings.h"
#include "total_recall/store_paths.h"
#include "total_recall/store_write.h"

namespace orvane::total_recall {

namespace fs = std::filesystem;

namespace event_store {

// Serialises appends against day-file rewrites in the whole process.
std::mutex& event_folder_lock() {
  static std::mutex lock;
  return lock;
}

// Sorts times and positions, then moves each kept event once.
void newest_first(std::vector<TotalRecallEvent>& events, std::size_t limit) {
  std::vector<std::pair<std::int64_t, std::size_t>> order;
  order.reserve(events.size());
  for (std::size_t i = 0; i < events.size(); ++i) order.emplace_back(events[i].timestamp_ms, i);
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  if (limit != 0 && limit < order.size()) order.resize(limit);
  std::vector<TotalRecallEvent> sorted;
  sorted.reserve(order.size());
  for (const auto& [time, index] : order) sorted.push_back(std::move(events[index]));
  events = std::move(sorted);
}

// Drops the listed events of one day file, their pictures first, and
// replaces the file when anything went; every other line stays as it was.
Result<std::uint64_t> delete_from_day_file(const fs::path& config_dir, const fs::path& path,
                                           const std::unordered_set<std::string_view>& ids) {
  std::lock_guard lock(event_folder_lock());
  auto text = read_day_file_text(path);
  if (!text) return std::unexpected(std::move(text.error()));
  std::string kept;
  kept.reserve(text->size());
  std::uint64_t removed = 0;
  Result<void> failure;
  for_each_day_file_line(*text, [&](std::string_view line, std::string_view raw) {
    if (!failure) return;
    if (!ids.empty() && !core::is_blank(line)) {
      auto event = json::read_text<TotalRecallEvent>(line);
      if (event && ids.contains(event->id)) {
        for (const std::string* picture : {&event->screenshot_path, &event->thumb_path}) {
          auto gone = remove_event_picture(config_dir, *picture);
          if (!gone) {
            failure = fail(std::move(gone.error()));
            return;
          }
          if (!*gone) log::warn(kLogTarget, "[TotalRecall] Left {} in place: not a picture of the store", *picture);
        }
        ++removed;
        return;
      }
    }
    kept += raw;
  });
  if (!failure) return std::unexpected(std::move(failure.error()));
  if (removed == 0) return removed;
  auto replaced = replace_store_file(path, kept);
  if (!replaced) return std::unexpected(std::move(replaced.error()));
  return removed;
}

// The capture time in a captured event's id.
std::optional<std::int64_t> id_timestamp_ms(std::string_view id) {
  if (!id.starts_with("tr_")) return std::nullopt;
  id.remove_prefix(3);
  std::int64_t ms = 0;
  const auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), ms);
  if (error != std::errc() || end == id.data() || end == id.data() + id.size() || *end != '_') return std::nullopt;
  return ms;
}

void keep_named(std::vector<TotalRecallEvent>& events, const std::unordered_set<std::string_view>& ids) {
  std::erase_if(events, [&](const TotalRecallEvent& event) { return !ids.contains(event.id); });
}

}  // namespace event_store

Result<void> append_total_recall_event(const fs::path& config_dir, const TotalRecallEvent& event) {
  const fs::path path = event_day_file_path(config_dir, event.timestamp_ms);
  std::string line = json::write_compact(event);
  line += '\n';
  std::lock_guard lock(event_store::event_folder_lock());
  const std::error_code error = create_store_dirs(path.parent_path());
  if (error) return fail(core::system_error_text(error));
  return core::append_whole_line(path, line);
}

Result<std::vector<TotalRecallEvent>> read_event_day_file(const fs::path& path) {
  auto text = read_day_file_text(path);
  if (!text) return std::unexpected(std::move(text.error()));
  std::vector<TotalRecallEvent> events;
  for_each_day_file_line(*text, [&](std::string_view line, std::string_view) {
    if (core::is_blank(line)) return;
    if (auto event = json::read_text<TotalRecallEvent>(line)) events.push_back(std::move(*event));
  });
  return events;
}

Result<std::vector<TotalRecallEvent>> load_total_recall_events(const fs::path& config_dir, std::size_t limit) {
  auto files = list_event_day_files(total_recall_events_dir(config_dir));
  if (!files) return std::unexpected(std::move(files.error()));
  std::vector<TotalRecallEvent> events;
  for (const fs::path& file : *files) {
    auto day = read_event_day_file(file);
    if (!day) return std::unexpected(std::move(day.error()));
    if (events.empty()) {
      events = std::move(*day);
    } else {
      events.insert(events.end(), std::make_move_iterator(day->begin()), std::make_move_iterator(day->end()));
    }
  }
  event_store::newest_first(events, limit);
  return events;
}

Result<std::vector<TotalRecallEvent>> load_total_recall_events_between(const fs::path& config_dir,
                                                                       std::int64_t start_ms, std::int64_t end_ms,
                                                                       std::size_t limit) {
  std::vector<TotalRecallEvent> events;
  if (end_ms < start_ms) return events;
  const fs::path events_dir = total_recall_events_dir(config_dir);
  std::error_code error;
  if (!fs::exists(fs::status(events_dir, error))) return events;
  const std::chrono::sys_days last{total_recall_local_day(end_ms)};
  for (std::chrono::sys_days day{total_recall_local_day(start_ms)}; day <= last; day += std::chrono::days{1}) {
    const fs::path file = events_dir / (format_day_key(day) + ".jsonl");
    if (!fs::exists(fs::status(file, error))) continue;
    auto day_events = read_event_day_file(file);
    if (!day_events) return std::unexpected(std::move(day_events.error()));
    for (auto& event : *day_events) {
      if (event.timestamp_ms >= start_ms && event.timestamp_ms <= end_ms) events.push_back(std::move(event));
    }
  }
  event_store::newest_first(events, limit);
  return events;
}

Result<std::vector<TotalRecallEvent>> load_total_recall_events_with_ids(
    const fs::path& config_dir, const std::unordered_set<std::string_view>& ids) {
  using std::chrono::days;
  std::vector<TotalRecallEvent> events;
  std::unordered_set<std::int64_t> minutes;
  std::set<std::chrono::sys_days> event_days;  // in date order, which is name order
  for (const std::string_view id : ids) {
    const auto ms = event_store::id_timestamp_ms(id);
    if (!ms) {
      auto all = load_total_recall_events(config_dir, 0);
      if (all) event_store::keep_named(*all, ids);
      return all;
    }
    // Offsets from UTC are whole minutes: a minute lies on one local day.
    if (!minutes.insert(*ms / 60'000 - (*ms % 60'000 < 0 ? 1 : 0)).second) continue;
    const std::chrono::sys_days day{total_recall_local_day(*ms)};
    event_days.insert({day - days{1}, day, day + days{1}});
  }
  const fs::path events_dir = total_recall_events_dir(config_dir);
  for (const std::chrono::sys_days day : event_days) {
    const fs::path file = events_dir / (format_day_key(std::chrono::year_month_day{day}) + ".jsonl");
    std::error_code error;
    if (!fs::exists(fs::status(file, error))) continue;
    auto day_events = read_event_day_file(file);
    if (!day_events) return std::unexpected(std::move(day_events.error()));
    event_store::keep_named(*day_events, ids);
    events.insert(events.end(), std::make_move_iterator(day_events->begin()),
                  std::make_move_iterator(day_events->end()));
  }
  event_store::newest_first(events, 0);
  return events;
}

Result<std::uint64_t> delete_total_recall_events(const fs::path& config_dir, std::span<const std::string> event_ids,
                                                 std::string_view segment_id) {
  const std::unordered_set<std::string_view> ids(event_ids.begin(), event_ids.end());
  auto files = list_event_day_files(total_recall_events_dir(config_dir));
  if (!files) return std::unexpected(std::move(files.error()));
  std::uint64_t removed = 0;
  for (const fs::path& file : *files) {
    auto from_file = event_store::delete_from_day_file(config_dir, file, ids);
    if (!from_file) return std::unexpected(std::move(from_file.error()));
    removed += *from_file;
  }
  delete_session_learning_file(config_dir, segment_id);
  return removed;
}

std::unordered_map<std::string, TotalRecallEvent> index_events_by_id(std::vector<TotalRecallEvent> events) {
  std::unordered_map<std::string, TotalRecallEvent> index;
  index.reserve(events.size());
  extend_event_index(index, std::move(events));
  return index;
}

}  // namespace orvane::total_recall
