#pragma once
// Codecs of the AI section, compiled once in ai_config_json.cpp beside their
// field tables (the provider table's are in provider_records_json.cpp).
#include "config/ai/ai_config.h"
#include "config/ai/provider_records_json.h"
#include "json/read_write.h"
#include "json/record_codec.h"

namespace orvane::json {

template <>
struct Codec<config::AiCorrectionSettings> : RecordCodec<config::AiCorrectionSettings> {};
extern template struct RecordCodec<config::AiCorrectionSettings>;

template <>
struct Codec<config::InputAssistantSettings> : RecordCodec<config::InputAssistantSettings> {};
extern template struct RecordCodec<config::InputAssistantSettings>;

template <>
struct Codec<config::ChatModelSettings> : RecordCodec<config::ChatModelSettings> {};
extern template struct RecordCodec<config::ChatModelSettings>;

template <>
struct Codec<config::CodexNetworkSettings> : RecordCodec<config::CodexNetworkSettings> {};
extern template struct RecordCodec<config::CodexNetworkSettings>;

template <>
struct Codec<config::MemoryLearningCustomApp> : RecordCodec<config::MemoryLearningCustomApp> {};
extern template struct RecordCodec<config::MemoryLearningCustomApp>;

template <>
struct Codec<config::MemoryLearningSettings> : RecordCodec<config::MemoryLearningSettings> {};
extern template struct RecordCodec<config::MemoryLearningSettings>;

template <>
struct Codec<config::AiConfig> : RecordCodec<config::AiConfig> {};
extern template struct RecordCodec<config::AiConfig>;

}  // namespace orvane::json
