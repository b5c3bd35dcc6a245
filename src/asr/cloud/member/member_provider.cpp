// The maker's account speech service, reached with the login token; it has
// no credential among the settings.
#include "asr/provider_entries.h"

namespace orvane::asr {

constinit const SpeechProvider member_speech_provider{
    .name = "orvane_member",
    .id = "orvane_member",
    .needs_login = true,
    .streams_with = &streams_always,
};

}  // namespace orvane::asr
