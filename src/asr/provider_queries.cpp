#include "asr/provider_queries.h"

#include "asr/speech_providers.h"

namespace orvane::asr {

// The built-in services; the user's own endpoints are listed by the page itself.
nlohmann::json get_available_asr_providers() {
  nlohmann::json ids = nlohmann::json::array();
  for (const SpeechProvider* provider : speech_providers()) {
    if (!provider->id_is_prefix) ids.push_back(provider->id);
  }
  return ids;
}

nlohmann::json get_available_recognition_languages() { return nlohmann::json::array(); }

}  // namespace orvane::asr
