#pragma once
// Codecs of the provider table and its records, compiled once in
// provider_records_json.cpp beside their field tables.
#include "config/ai/ai_providers.h"
#include "json/read_write.h"
#include "json/record_codec.h"

namespace orvane::json {

template <>
struct Codec<config::ArkPlanAccessConfig> : RecordCodec<config::ArkPlanAccessConfig> {};
extern template struct RecordCodec<config::ArkPlanAccessConfig>;

template <>
struct Codec<config::OpenRouterRoutePreference> : RecordCodec<config::OpenRouterRoutePreference> {};
extern template struct RecordCodec<config::OpenRouterRoutePreference>;

template <>
struct Codec<config::LocalCodexSavedProfile> : RecordCodec<config::LocalCodexSavedProfile> {};
extern template struct RecordCodec<config::LocalCodexSavedProfile>;

template <>
struct Codec<config::AiProviderConfig> : RecordCodec<config::AiProviderConfig> {};
extern template struct RecordCodec<config::AiProviderConfig>;

template <>
struct Codec<config::CustomProvider> : RecordCodec<config::CustomProvider> {};
extern template struct RecordCodec<config::CustomProvider>;

template <>
struct Codec<config::OrvaneProviderConfig> : RecordCodec<config::OrvaneProviderConfig> {};
extern template struct RecordCodec<config::OrvaneProviderConfig>;

template <>
struct Codec<config::OrvaneMemberProviderConfig> : RecordCodec<config::OrvaneMemberProviderConfig> {};
extern template struct RecordCodec<config::OrvaneMemberProviderConfig>;

template <>
struct Codec<config::AiProviders> : RecordCodec<config::AiProviders> {};
extern template struct RecordCodec<config::AiProviders>;

}  // namespace orvane::json
