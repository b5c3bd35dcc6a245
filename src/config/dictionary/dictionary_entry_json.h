#pragma once
// The codec of a dictionary entry, compiled once in dictionary_entry_json.cpp
// beside its field table.
#include "config/dictionary/dictionary_entry.h"
#include "json/read_write.h"
#include "json/record_codec.h"

namespace orvane::json {

template <>
struct Codec<config::DictionaryEntry> : RecordCodec<config::DictionaryEntry> {};
extern template struct RecordCodec<config::DictionaryEntry>;

}  // namespace orvane::json
