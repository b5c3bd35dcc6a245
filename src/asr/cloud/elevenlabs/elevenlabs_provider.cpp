// ElevenLabs speech-to-text, reached with an API key. Its realtime model
// streams; the others take finished recordings.
#include "asr/provider_entries.h"
#include "core/text.h"

namespace orvane::asr {

namespace {

std::optional<std::string> missing_settings(const config::AsrConfig& asr, std::string_view) {
  return missing_key(asr.elevenlabs.api_key, "ElevenLabs API Key 未配置");
}

// A blank model means the realtime one.
bool streams_with(const config::AsrConfig& asr) {
  const std::string_view model = core::trim_white_space(asr.elevenlabs.model);
  return model.empty() || model == "scribe_v2_realtime";
}

}  // namespace

constinit const SpeechProvider elevenlabs_speech_provider{
    .name = "elevenlabs",
    .id = "elevenlabs",
    .missing_settings = &missing_settings,
    .streams_with = &streams_with,
};

}  // namespace orvane::asr
