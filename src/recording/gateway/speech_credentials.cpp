/*
 * Looks up the configured speech provider and checks either for the local model or for the
 * settings that the provider's cloud service needs.
 */
#include "recording/gateway/speech_credentials.h"

#include "asr/speech_providers.h"

namespace orvane::recording {

bool speech_credentials_present(const config::AppConfig& config, bool local_model_present) {
  const asr::SpeechProvider* provider = asr::find_speech_provider(config::asr_provider_id(config));
  if (!provider || provider->location == asr::SpeechLocation::device) return local_model_present;
  return !asr::missing_speech_settings(*provider, *config.asr);
}

}  // namespace orvane::recording
