// Soniox's realtime speech service, reached with an API key.
#include "asr/provider_entries.h"

namespace orvane::asr {

namespace {

std::optional<std::string> missing_settings(const config::AsrConfig& asr, std::string_view) {
  return missing_key(asr.soniox.api_key, "Soniox API Key 未配置");
}

}  // namespace

constinit const SpeechProvider soniox_speech_provider{
    .name = "soniox",
    .id = "soniox",
    .missing_settings = &missing_settings,
    .streams_with = &streams_always,
};

}  // namespace orvane::asr
