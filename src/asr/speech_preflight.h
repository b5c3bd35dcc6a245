#pragma once
// The check of the selected speech provider's settings before a stored
// recording is sent anywhere: either what is missing, as the user reads it,
// or the service with what its transcription needs. Pure; any thread.
#include <expected>
#include <string>

#include "asr/asr_user_error.h"
#include "asr/speech_providers.h"

namespace orvane::asr {

struct ResolvedAsrProvider {
  const SpeechProvider* provider = nullptr;  // never null
  std::string id;                            // the selected provider id
};

// A missing setting is ConfigInvalid; an id no service answers to is
// ProviderError ("当前语音识别服务商不受支持: {id}").
std::expected<ResolvedAsrProvider, AsrUserError> check_asr_provider_config(const config::AsrConfig& asr);

}  // namespace orvane::asr
