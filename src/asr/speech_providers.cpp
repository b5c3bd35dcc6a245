#include "asr/speech_providers.h"

#include "asr/provider_entries.h"
#include "core/text.h"

namespace orvane::asr {

namespace {

constexpr const SpeechProvider* kProviders[] = {
    &member_speech_provider,          &local_speech_provider,      &volcengine_speech_provider,
    &aliyun_speech_provider,          &mimo_speech_provider,       &openai_realtime_speech_provider,
    &elevenlabs_speech_provider,      &stepfun_speech_provider,    &soniox_speech_provider,
    &custom_speech_provider,
};

bool selects(const SpeechProvider& provider, std::string_view id) {
  if (provider.id_is_prefix) return id.starts_with(provider.id);
  return id == provider.id || (!provider.alias.empty() && id == provider.alias);
}

}  // namespace

std::span<const SpeechProvider* const> speech_providers() { return kProviders; }

const SpeechProvider* find_speech_provider(std::string_view provider_id) {
  for (const SpeechProvider* provider : kProviders) {
    if (selects(*provider, provider_id)) return provider;
  }
  return nullptr;
}

std::optional<std::string> missing_speech_settings(const SpeechProvider& provider, const config::AsrConfig& asr) {
  if (!provider.missing_settings) return std::nullopt;
  return provider.missing_settings(asr, asr.provider);
}

bool streams_live(const config::AsrConfig& asr, bool signed_in) {
  const SpeechProvider* provider = find_speech_provider(asr.provider);
  if (!provider || provider->location != SpeechLocation::cloud || !provider->streams_with) return false;
  if (provider->needs_login && !signed_in) return false;
  return !missing_speech_settings(*provider, asr) && provider->streams_with(asr);
}

bool speech_client_built(const config::AsrConfig& asr, bool signed_in) {
  const SpeechProvider* provider = find_speech_provider(asr.provider);
  if (!provider || provider->location == SpeechLocation::device) return true;
  if (provider->needs_login && !signed_in) return true;
  return streams_live(asr, signed_in) ? provider->open_stream != nullptr : provider->transcribe != nullptr;
}

bool non_blank(const std::optional<std::string>& value) {
  return value && !core::trim_white_space(*value).empty();
}

std::optional<std::string> missing_key(const std::optional<std::string>& key, std::string_view message) {
  if (non_blank(key)) return std::nullopt;
  return std::string(message);
}

bool streams_always(const config::AsrConfig&) { return true; }

}  // namespace orvane::asr
