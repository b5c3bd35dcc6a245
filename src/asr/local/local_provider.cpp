// Recognition on this device with the SenseVoice model; it needs its model
// files, not settings.
#include "asr/provider_entries.h"

namespace orvane::asr {

constinit const SpeechProvider local_speech_provider{
    .name = "local",
    .id = "local",
    .alias = "local_parakeet",
    .location = SpeechLocation::device,
};

}  // namespace orvane::asr
