#pragma once
// Codec of the speech section, compiled once in asr_config_json.cpp beside
// its field table, with those of its per-service records.
#include "config/asr/asr_config.h"
#include "config/asr/asr_service_records_json.h"

namespace orvane::json {

template <>
struct Codec<config::AsrConfig> : RecordCodec<config::AsrConfig> {};
extern template struct RecordCodec<config::AsrConfig>;

}  // namespace orvane::json
