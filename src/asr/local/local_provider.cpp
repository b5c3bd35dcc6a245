// Recognition on this device with the SenseVoice model; it needs its model
// files, not settings.
#include "asr/speech_providers.h"

namespace orvane::asr {

extern constinit const SpeechProvider local_speech_provider{
    .listed_at = 1,
    .name = "local",
    .id = "local",
    .alias = "local_parakeet",
    .location = SpeechLocation::device,
    // The records name the SenseVoice model for the default id only.
    .model_name = [](const config::AsrConfig&, std::string_view id) -> std::optional<std::string> {
      if (id != "local") return std::nullopt;
      return "sensevoice";
    },
};

}  // namespace orvane::asr
