#include "config/asr/asr_config.h"
#include "config/asr/default_models.h"
#include "config/asr/services/aliyun_asr_config.h"
#include "config/asr/services/elevenlabs_asr_config.h"
#include "config/asr/services/mimo_asr_config.h"
#include "config/asr/services/openai_realtime_asr_config.h"
#include "config/asr/services/soniox_asr_config.h"
#include "config/asr/services/stepfun_asr_config.h"
#include "config/asr/services/volcengine_asr_config.h"

namespace orvane::config {
namespace {

// Public addresses of the services; the clients use the same ones for a blank endpoint.
constexpr const char* kStepFunApiBase = "https://api.stepfun.com/v1";
constexpr const char* kSonioxRealtimeUrl = "wss://stt-rt.soniox.com/transcribe-websocket";
constexpr const char* kElevenLabsRealtimeUrl = "wss://api.elevenlabs.io/v1/speech-to-text/realtime";
constexpr const char* kOpenAiRealtimeUrl = "wss://api.openai.com/v1/realtime";
constexpr const char* kMimoApiBase = "https://api.xiaomimimo.com/v1";

template <class Service>
KeyedAsrConfig<Service> keyed_default(std::optional<std::string> endpoint, std::string model) {
  return {.enabled = false, .api_key = std::nullopt, .endpoint = std::move(endpoint), .model = std::move(model)};
}

}  // namespace

AliyunAsrConfig default_aliyun_asr_config() {
  return keyed_default<AliyunAsrService>(std::nullopt, default_aliyun_asr_model());
}
StepFunAsrConfig default_stepfun_asr_config() {
  return keyed_default<StepFunAsrService>(kStepFunApiBase, default_stepfun_asr_model());
}
SonioxAsrConfig default_soniox_asr_config() {
  return keyed_default<SonioxAsrService>(kSonioxRealtimeUrl, default_soniox_asr_model());
}
ElevenLabsAsrConfig default_elevenlabs_asr_config() {
  return keyed_default<ElevenLabsAsrService>(kElevenLabsRealtimeUrl, default_elevenlabs_asr_model());
}
OpenAiRealtimeAsrConfig default_openai_realtime_asr_config() {
  return keyed_default<OpenAiRealtimeAsrService>(kOpenAiRealtimeUrl, default_openai_realtime_asr_model());
}

VolcengineAsrConfig default_volcengine_asr_config() {
  VolcengineAsrConfig config;
  config.enabled = false;
  config.model = default_volcengine_asr_model();
  return config;
}

MimoAsrConfig default_mimo_asr_config() {
  MimoAsrConfig config;
  config.enabled = false;
  config.endpoint = kMimoApiBase;
  config.access_method = "api";
  config.model = default_mimo_asr_model();
  return config;
}

AsrConfig default_asr_config() {
  AsrConfig config;
  config.provider = default_asr_provider();
  config.local_enabled = true;
  config.local_parakeet_enabled = false;
  config.aliyun = default_aliyun_asr_config();
  config.volcengine = default_volcengine_asr_config();
  config.stepfun = default_stepfun_asr_config();
  config.mimo = default_mimo_asr_config();
  config.soniox = default_soniox_asr_config();
  config.elevenlabs = default_elevenlabs_asr_config();
  config.openai_realtime = default_openai_realtime_asr_config();
  return config;
}

}  // namespace orvane::config
