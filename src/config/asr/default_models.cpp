#include "config/asr/default_models.h"

namespace orvane::config {

std::string default_asr_provider() { return "local"; }

std::string default_aliyun_asr_model() { return "qwen3-asr-flash"; }
std::string default_stepfun_asr_model() { return "stepaudio-2.5-asr"; }
std::string default_soniox_asr_model() { return "stt-rt-v5"; }
std::string default_elevenlabs_asr_model() { return "scribe_v2_realtime"; }
std::string default_openai_realtime_asr_model() { return "gpt-realtime-whisper"; }
std::string default_volcengine_asr_model() { return "bigmodel_nostream"; }
std::string default_mimo_asr_model() { return "mimo-v2.5-asr"; }

}  // namespace orvane::config
