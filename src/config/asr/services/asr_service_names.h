#pragma once
// The speech services' settings records by name, for the speech section and
// the code that holds one without reading it. A keyed service's record is the
// shared KeyedAsrConfig shape; its tag (type name, default model) and default
// record are in the service's own header. The records of their own shape are
// complete only there.
#include "config/asr/services/keyed_asr_config.h"

namespace orvane::config {

struct AliyunAsrService;
struct StepFunAsrService;
struct SonioxAsrService;
struct ElevenLabsAsrService;
struct OpenAiRealtimeAsrService;
using AliyunAsrConfig = KeyedAsrConfig<AliyunAsrService>;
using StepFunAsrConfig = KeyedAsrConfig<StepFunAsrService>;
using SonioxAsrConfig = KeyedAsrConfig<SonioxAsrService>;
using ElevenLabsAsrConfig = KeyedAsrConfig<ElevenLabsAsrService>;
using OpenAiRealtimeAsrConfig = KeyedAsrConfig<OpenAiRealtimeAsrService>;

struct VolcengineAsrConfig;
struct MimoAsrConfig;
struct OrvaneMemberAsrConfig;
struct CustomAsrProviderConfig;

}  // namespace orvane::config
