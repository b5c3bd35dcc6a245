#pragma once
// Each speech service's settings in the speech section, for a service's code
// that reads its own part and nothing else of the section: the speech clients
// then leave config/asr/asr_config.h to the section's readers, and a change to
// the section's layout rebuilds those alone. Defined in asr_config.cpp.
#include <string>
#include <vector>

#include "config/asr/services/asr_service_names.h"

namespace orvane::config {

struct AsrConfig;

const AliyunAsrConfig& aliyun_settings(const AsrConfig& asr);
AliyunAsrConfig& aliyun_settings(AsrConfig& asr);
const StepFunAsrConfig& stepfun_settings(const AsrConfig& asr);
const SonioxAsrConfig& soniox_settings(const AsrConfig& asr);
SonioxAsrConfig& soniox_settings(AsrConfig& asr);
const ElevenLabsAsrConfig& elevenlabs_settings(const AsrConfig& asr);
ElevenLabsAsrConfig& elevenlabs_settings(AsrConfig& asr);
const OpenAiRealtimeAsrConfig& openai_realtime_settings(const AsrConfig& asr);
OpenAiRealtimeAsrConfig& openai_realtime_settings(AsrConfig& asr);
const VolcengineAsrConfig& volcengine_settings(const AsrConfig& asr);
VolcengineAsrConfig& volcengine_settings(AsrConfig& asr);
const MimoAsrConfig& mimo_settings(const AsrConfig& asr);
const OrvaneMemberAsrConfig& orvane_member_settings(const AsrConfig& asr);
OrvaneMemberAsrConfig& orvane_member_settings(AsrConfig& asr);
// The user's own endpoints (`custom_providers`), in file order.
const std::vector<CustomAsrProviderConfig>& custom_speech_providers(const AsrConfig& asr);
std::vector<CustomAsrProviderConfig>& custom_speech_providers(AsrConfig& asr);
// The selected provider id (`provider`), compared byte for byte.
const std::string& speech_provider_id(const AsrConfig& asr);

}  // namespace orvane::config
