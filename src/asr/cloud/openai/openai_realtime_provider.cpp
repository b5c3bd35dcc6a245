// OpenAI's realtime transcription, reached with an API key.
#include "asr/provider_entries.h"

namespace orvane::asr {

namespace {

std::optional<std::string> missing_settings(const config::AsrConfig& asr, std::string_view) {
  return missing_key(asr.openai_realtime.api_key, "OpenAI API Key 未配置");
}

}  // namespace

constinit const SpeechProvider openai_realtime_speech_provider{
    .name = "openai_realtime",
    .id = "openai_realtime",
    .missing_settings = &missing_settings,
    .streams_with = &streams_always,
};

}  // namespace orvane::asr
