#include "config/asr/asr_config.h"

#include "config/asr/services/custom_asr_provider_config.h"
#include "config/asr/services/member_asr_config.h"
#include "config/asr/services/mimo_asr_config.h"
#include "config/asr/services/volcengine_asr_config.h"
#include "config/asr/speech_section_parts.h"

namespace orvane::config {

AsrConfig::AsrConfig() = default;
AsrConfig::AsrConfig(const AsrConfig&) = default;
AsrConfig::AsrConfig(AsrConfig&&) noexcept = default;
AsrConfig& AsrConfig::operator=(const AsrConfig&) = default;
AsrConfig& AsrConfig::operator=(AsrConfig&&) noexcept = default;
AsrConfig::~AsrConfig() = default;
bool AsrConfig::operator==(const AsrConfig&) const = default;

const AliyunAsrConfig& aliyun_settings(const AsrConfig& asr) { return asr.aliyun; }
AliyunAsrConfig& aliyun_settings(AsrConfig& asr) { return asr.aliyun; }
const StepFunAsrConfig& stepfun_settings(const AsrConfig& asr) { return asr.stepfun; }
const SonioxAsrConfig& soniox_settings(const AsrConfig& asr) { return asr.soniox; }
SonioxAsrConfig& soniox_settings(AsrConfig& asr) { return asr.soniox; }
const ElevenLabsAsrConfig& elevenlabs_settings(const AsrConfig& asr) { return asr.elevenlabs; }
ElevenLabsAsrConfig& elevenlabs_settings(AsrConfig& asr) { return asr.elevenlabs; }
const OpenAiRealtimeAsrConfig& openai_realtime_settings(const AsrConfig& asr) { return asr.openai_realtime; }
OpenAiRealtimeAsrConfig& openai_realtime_settings(AsrConfig& asr) { return asr.openai_realtime; }
const VolcengineAsrConfig& volcengine_settings(const AsrConfig& asr) { return *asr.volcengine; }
VolcengineAsrConfig& volcengine_settings(AsrConfig& asr) { return *asr.volcengine; }
const MimoAsrConfig& mimo_settings(const AsrConfig& asr) { return *asr.mimo; }
const OrvaneMemberAsrConfig& orvane_member_settings(const AsrConfig& asr) { return *asr.orvane_member; }
OrvaneMemberAsrConfig& orvane_member_settings(AsrConfig& asr) { return *asr.orvane_member; }
const std::vector<CustomAsrProviderConfig>& custom_speech_providers(const AsrConfig& asr) {
  return asr.custom_providers;
}
std::vector<CustomAsrProviderConfig>& custom_speech_providers(AsrConfig& asr) { return asr.custom_providers; }
const std::string& speech_provider_id(const AsrConfig& asr) { return asr.provider; }

}  // namespace orvane::config
