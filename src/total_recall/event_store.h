#pragma once
// The Total Recall events: one JSON line per stored frame in the file of its
// local day, appended by the capture, listed, and deleted with their
// screenshots. Nothing is kept in memory; every call works on the files of
// the configuration directory it is given. Blocking file work: call it on
// the blocking pool; any thread may call.
//
// Appends and day-file rewrites are serialised by one process-wide lock, so a
// deletion beside the capture loses no event; a rewrite replaces the day file
// atomically and keeps every line it does not delete byte for byte. Readers
// take no lock: they see a day file before or after a rewrite, whole.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/result.h"
#include "total_recall/event.h"

namespace orvane::total_recall {

Result<void> append_total_recall_event(const std::filesystem::path& config_dir, const TotalRecallEvent& event);

// The events of one day file in file order; blank lines and lines that do not
// read are skipped. Fails on a read error or text that is not UTF-8.
Result<std::vector<TotalRecallEvent>> read_event_day_file(const std::filesystem::path& path);

// Every event, newest first (equal times in reading order); `limit` 0 keeps all.
Result<std::vector<TotalRecallEvent>> load_total_recall_events(const std::filesystem::path& config_dir,
                                                               std::size_t limit);

// The events with start_ms <= timestamp_ms <= end_ms, from the day files of
// the days in between only; newest first, `limit` 0 keeps all.
Result<std::vector<TotalRecallEvent>> load_total_recall_events_between(const std::filesystem::path& config_dir,
                                                                       std::int64_t start_ms, std::int64_t end_ms,
                                                                       std::size_t limit);

// The events whose id is one of `ids`, in the order load_total_recall_events
// gives them. A captured id carries its frame's time ("tr_<ms>_<hex>") and the
// frame is stored in the file of that day, so only the day files around those
// times are read (a neighbouring day covers a time zone changed since); any
// other id makes it read the whole store.
Result<std::vector<TotalRecallEvent>> load_total_recall_events_with_ids(
    const std::filesystem::path& config_dir, const std::unordered_set<std::string_view>& ids);

// Removes the events with these ids from their day files, each after its
// screenshot and thumbnail, then the segment's learning files. Returns how
// many events were removed.
Result<std::uint64_t> delete_total_recall_events(const std::filesystem::path& config_dir,
                                                 std::span<const std::string> event_ids, std::string_view segment_id);

// By id; of two events with one id the later in the list stays.
std::unordered_map<std::string, TotalRecallEvent> index_events_by_id(std::vector<TotalRecallEvent> events);

}  // namespace orvane::total_recall
