#pragma once
// Codecs of the history records, compiled once in records_json.cpp beside
// their field tables, for readers and writers of files that embed a record
// (recovery sidecars, event payloads).
#include "history/records.h"
#include "json/read_write.h"
#include "json/record_codec.h"

namespace orvane::json {

template <>
struct Codec<history::TokenUsage> : RecordCodec<history::TokenUsage> {};
extern template struct RecordCodec<history::TokenUsage>;

template <>
struct Codec<history::TranscriptionOutputSummary> : RecordCodec<history::TranscriptionOutputSummary> {};
extern template struct RecordCodec<history::TranscriptionOutputSummary>;

template <>
struct Codec<history::TranscriptionRecord> : RecordCodec<history::TranscriptionRecord> {};
extern template struct RecordCodec<history::TranscriptionRecord>;

template <>
struct Codec<history::TranscriptionStore> : RecordCodec<history::TranscriptionStore> {};
extern template struct RecordCodec<history::TranscriptionStore>;

}  // namespace orvane::json
