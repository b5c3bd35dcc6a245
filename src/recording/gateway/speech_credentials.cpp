#include "recording/gateway/speech_credentials.h"

#include "recording/session/session_helpers.h"

namespace orvane::recording {

namespace {

bool custom_provider_usable(const config::AsrConfig& asr, const std::string& id) {
  const config::CustomAsrProviderConfig* entry = find_custom_asr_provider(asr, id);
  if (!entry || !entry->enabled.value_or(true)) return false;
  if (!has_text(entry->api_key) || !has_text(entry->endpoint)) return false;
  if (has_text(entry->model)) return true;
  for (const std::string& model : entry->models) {
    if (has_text(model)) return true;
  }
  return false;
}

}  // namespace

bool speech_credentials_present(RecordingNeighbours& neighbours, const config::AppConfig& config,
                                bool local_model_present) {
  const config::AsrConfig& asr = config.asr;
  const std::string& provider = asr.provider;
  if (provider == "mimo") return neighbours.mimo_credentials_present(config);
  if (provider == "soniox") return has_text(asr.soniox.api_key);
  if (provider == "stepfun") return has_text(asr.stepfun.api_key);
  if (provider == "elevenlabs") return has_text(asr.elevenlabs.api_key);
  if (provider == "openai_realtime") return has_text(asr.openai_realtime.api_key);
  if (provider == "aliyun_qwen") return has_text(asr.aliyun.api_key);
  if (provider == "volcengine") return neighbours.volcengine_credentials_ok(config);
  if (provider == "orvane_member") return true;
  if (provider.starts_with("custom_asr_provider_")) return custom_provider_usable(asr, provider);
  return local_model_present;
}

}  // namespace orvane::recording
