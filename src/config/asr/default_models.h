#pragma once
// Built-in model ids of the speech services: what a record's reader puts in a
// missing `model`, and what the clients fall back to for a blank one.
#include <string>

namespace orvane::config {

std::string default_asr_provider();  // "local"

std::string default_aliyun_asr_model();           // "qwen3-asr-flash"
std::string default_stepfun_asr_model();          // "stepaudio-2.5-asr"
std::string default_soniox_asr_model();           // "stt-rt-v5"
std::string default_elevenlabs_asr_model();       // "scribe_v2_realtime"
std::string default_openai_realtime_asr_model();  // "gpt-realtime-whisper"
std::string default_volcengine_asr_model();       // "bigmodel_nostream"
std::string default_mimo_asr_model();             // "mimo-v2.5-asr"

}  // namespace orvane::config
