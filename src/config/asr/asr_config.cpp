#include "config/asr/asr_config.h"

#include "config/asr/default_models.h"

namespace orvane::config {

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
