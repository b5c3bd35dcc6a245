/*
 * Resolves the selected id to a table entry before checking that entry's settings, so an id no
 * service answers to is reported as a provider error and never as a missing setting.
 */
#include "asr/speech_preflight.h"

#include "config/asr/speech_section_parts.h"

namespace orvane::asr {

std::expected<ResolvedAsrProvider, AsrUserError> check_asr_provider_config(const config::AsrConfig& asr) {
  const std::string& id = config::speech_provider_id(asr);
  const SpeechProvider* provider = find_speech_provider(id);
  if (!provider) {
    return std::unexpected(
        AsrUserError{"当前语音识别服务商不受支持: " + id, "asr-error", AsrErrorKind::ProviderError});
  }
  if (auto missing = missing_speech_settings(*provider, asr)) return std::unexpected(config_invalid_error(*missing));
  return ResolvedAsrProvider{provider, id};
}

}  // namespace orvane::asr
