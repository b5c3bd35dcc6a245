#pragma once
// Codecs of the speech services' settings records, compiled once in
// asr_config_json.cpp beside their field tables. Without the section's own
// codec (asr_config_json.h), so a reader of one record leaves the section's
// header out.
#include "config/asr/services/asr_service_names.h"
#include "json/read_write.h"
#include "json/record_codec.h"

namespace orvane::json {

// The keyed services share one table, compiled once per service.
template <class Service>
struct Codec<config::KeyedAsrConfig<Service>> : RecordCodec<config::KeyedAsrConfig<Service>> {};
extern template struct RecordCodec<config::AliyunAsrConfig>;
extern template struct RecordCodec<config::StepFunAsrConfig>;
extern template struct RecordCodec<config::SonioxAsrConfig>;
extern template struct RecordCodec<config::ElevenLabsAsrConfig>;
extern template struct RecordCodec<config::OpenAiRealtimeAsrConfig>;

template <>
struct Codec<config::VolcengineAsrConfig> : RecordCodec<config::VolcengineAsrConfig> {};
extern template struct RecordCodec<config::VolcengineAsrConfig>;

template <>
struct Codec<config::OrvaneMemberAsrConfig> : RecordCodec<config::OrvaneMemberAsrConfig> {};
extern template struct RecordCodec<config::OrvaneMemberAsrConfig>;

template <>
struct Codec<config::MimoAsrConfig> : RecordCodec<config::MimoAsrConfig> {};
extern template struct RecordCodec<config::MimoAsrConfig>;

template <>
struct Codec<config::CustomAsrProviderConfig> : RecordCodec<config::CustomAsrProviderConfig> {};
extern template struct RecordCodec<config::CustomAsrProviderConfig>;

}  // namespace orvane::json
