#include "asr/provider_queries.h"

#include <algorithm>
#include <vector>

#include "ai/providers/provider_registry.h"
#include "asr/speech_providers.h"

namespace orvane::asr {

// The providers the table offers, in their listed order.
nlohmann::json get_available_ai_providers() {
  std::vector<const ai::LanguageModelProvider*> offered;
  for (const ai::LanguageModelProvider* provider : ai::language_model_providers())
    if (provider->listed_at != 0) offered.push_back(provider);
  std::ranges::stable_sort(offered, {}, &ai::LanguageModelProvider::listed_at);
  nlohmann::json ids = nlohmann::json::array();
  for (const ai::LanguageModelProvider* provider : offered) ids.push_back(provider->id);
  return ids;
}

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
