// Aliyun DashScope speech (Qwen realtime and Fun-ASR), reached with an API
// key. The Fun-ASR flash models only take finished recordings.
#include "asr/provider_entries.h"
#include "core/text.h"

namespace orvane::asr {

namespace {

std::optional<std::string> missing_settings(const config::AsrConfig& asr, std::string_view) {
  return missing_key(asr.aliyun.api_key, "阿里云 API Key 未配置");
}

bool streams_with(const config::AsrConfig& asr) {
  const std::string_view model = core::trim_white_space(asr.aliyun.model);
  return !model.starts_with("fun-asr-flash-");
}

}  // namespace

constinit const SpeechProvider aliyun_speech_provider{
    .name = "aliyun_qwen",
    .id = "aliyun_qwen",
    .missing_settings = &missing_settings,
    .streams_with = &streams_with,
};

}  // namespace orvane::asr
