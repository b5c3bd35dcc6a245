#pragma once
// The JSON forms of the store's records, compiled once in event_json.cpp.
// CaptureTrigger by its stored name (or {"name": null}); TotalRecallEvent
// compact with its optional keys left out when empty (a non-finite
// diff_score as null) and `frame_hash` read exactly as an integer; the skip
// statistics pretty-printed.
//
//   Result<TotalRecallEvent> event = json::read_text<TotalRecallEvent>(line);
//   std::string line = json::write_compact(event);
#include <string_view>
#include <utility>

#include "json/read_write.h"
#include "json/record.h"
#include "json/record_codec.h"
#include "total_recall/capture_trigger_table.h"
#include "total_recall/event.h"
#include "total_recall/orderings.h"

namespace orvane::json {

template <>
struct EnumTraits<total_recall::CaptureTrigger> {
  static constexpr auto variants = [] {
    std::array<std::pair<total_recall::CaptureTrigger, std::string_view>, total_recall::capture_trigger_table.size()>
        out{};
    for (std::size_t i = 0; i < out.size(); ++i) {
      out[i] = {total_recall::capture_trigger_table[i].trigger, total_recall::capture_trigger_table[i].stored_name};
    }
    return out;
  }();
  static constexpr auto debug_names = [] {
    std::array<std::string_view, total_recall::capture_trigger_table.size()> out{};
    for (std::size_t i = 0; i < out.size(); ++i) {
      out[i] = total_recall::capture_trigger_name(total_recall::capture_trigger_table[i].trigger);
    }
    return out;
  }();
};

template <>
struct Codec<total_recall::TotalRecallEvent> : RecordCodec<total_recall::TotalRecallEvent> {};
extern template struct RecordCodec<total_recall::TotalRecallEvent>;
template <>
struct Codec<total_recall::TotalRecallSkipStatEntry> : RecordCodec<total_recall::TotalRecallSkipStatEntry> {};
extern template struct RecordCodec<total_recall::TotalRecallSkipStatEntry>;
template <>
struct Codec<total_recall::TotalRecallSkipStats> : RecordCodec<total_recall::TotalRecallSkipStats> {};
extern template struct RecordCodec<total_recall::TotalRecallSkipStats>;
template <>
struct Codec<total_recall::TotalRecallStats> : RecordCodec<total_recall::TotalRecallStats> {};
extern template struct RecordCodec<total_recall::TotalRecallStats>;

template <>
struct Codec<total_recall::TotalRecallContextImage> : RecordCodec<total_recall::TotalRecallContextImage> {};
extern template struct RecordCodec<total_recall::TotalRecallContextImage>;

}  // namespace orvane::json
