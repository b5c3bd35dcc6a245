/*
 * Answers which speech service an id selects and what that service can do, from a built-in table
 * sorted once and a second set of entries registered at run time. The streaming, model-name and
 * keepalive queries look up the entry by the selected id and then consult its function pointers,
 * where null stands for a fixed answer such as none or false. stream_opening assembles what a
 * streaming client needs from default settings, so that apart from the provider id only what
 * keep_settings copies comes from the caller's speech section.
 */
#include "asr/speech_providers.h"

#include <algorithm>
#include <array>

#include "audio/capture/hotwords.h"
#include "config/asr/asr_config.h"
#include "core/text.h"

namespace orvane::asr {

// The list is included twice with different macro bodies: here each name becomes a declaration,
// below it becomes an element of the table.
#define ORVANE_SPEECH_PROVIDER_ENTRY(name) extern const SpeechProvider name;
#include "asr/speech_provider_entries.inc"
#undef ORVANE_SPEECH_PROVIDER_ENTRY

namespace {

// Every entry of src/asr, as the build listed them, in the order of `listed_at`.
const auto kBuiltIn = [] {
  std::array providers{
#define ORVANE_SPEECH_PROVIDER_ENTRY(name) &name,
#include "asr/speech_provider_entries.inc"
#undef ORVANE_SPEECH_PROVIDER_ENTRY
  };
  // Entries with an equal `listed_at` keep the order of the included list.
  std::ranges::stable_sort(providers, {}, &SpeechProvider::listed_at);
  return providers;
}();

// The entries registered for a while.
core::RegisteredEntries<SpeechProvider> registered;

// A prefix entry also matches an id equal to its prefix. Without the empty-alias test, an empty id
// would match every non-prefix entry that has no alias.
bool selects(const SpeechProvider& provider, std::string_view id) {
  if (provider.id_is_prefix) return id.starts_with(provider.id);
  return id == provider.id || (!provider.alias.empty() && id == provider.alias);
}

}  // namespace

std::vector<const SpeechProvider*> speech_providers() {
  std::vector<const SpeechProvider*> providers(kBuiltIn.begin(), kBuiltIn.end());
  registered.for_each([&providers](const SpeechProvider& entry) { providers.push_back(&entry); });
  std::ranges::stable_sort(providers, {}, &SpeechProvider::listed_at);
  return providers;
}

const SpeechProvider* find_speech_provider(std::string_view provider_id) {
  // Built-in entries are tried first, so a registered entry that shares an id with one is listed
  // but not found by that id.
  for (const SpeechProvider* provider : kBuiltIn) {
    if (selects(*provider, provider_id)) return provider;
  }
  return registered.find([provider_id](const SpeechProvider& entry) { return selects(entry, provider_id); });
}

std::optional<std::string> missing_speech_settings(const SpeechProvider& provider, const config::AsrConfig& asr) {
  if (!provider.missing_settings) return std::nullopt;
  // The selected id is passed rather than the entry's own, because a prefix entry answers to many
  // ids and must know which one is meant.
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
  // A streaming service whose settings are incomplete makes streams_live false, so it is judged by
  // `transcribe` here.
  return streams_live(asr, signed_in) ? provider->open_stream != nullptr : provider->transcribe != nullptr;
}

std::optional<std::string> speech_model_name(const config::AsrConfig& asr) {
  const SpeechProvider* provider = find_speech_provider(asr.provider);
  if (!provider || !provider->model_name) return std::nullopt;
  return provider->model_name(asr, asr.provider);
}

std::optional<cloud::KeepaliveKind> stream_keepalive(const StreamOpening& opening) {
  const SpeechProvider* provider = find_speech_provider(opening.provider_id);
  if (!provider || !provider->keepalive) return std::nullopt;
  return provider->keepalive(*opening.asr);
}

StreamOpening stream_opening(const config::AsrConfig& asr, std::optional<std::string> language,
                             const std::vector<std::string>& dictionary_terms, std::optional<std::string> auth_token,
                             const std::function<std::optional<cloud::MemberCorrectionSettings>()>& member_correction,
                             std::string trigger_source) {
  auto kept = std::make_shared<config::AsrConfig>(config::default_asr_config());
  kept->provider = asr.provider;
  StreamOpening opening{.provider_id = asr.provider, .asr = kept};
  opening.language = std::move(language);
  opening.trigger_source = std::move(trigger_source);
  const SpeechProvider* provider = find_speech_provider(asr.provider);
  if (!provider) return opening;
  // The opening already shares this object as const, so what is written through `kept` here
  // appears in the opening too.
  if (provider->keep_settings) provider->keep_settings(asr, *kept);
  if (provider->stream_hints == StreamHints::dictionary_terms) opening.dictionary_terms = dictionary_terms;
  if (provider->stream_hints == StreamHints::hotword_list) opening.hotwords_json = audio::build_hotword_list(dictionary_terms);
  if (provider->needs_login) {
    opening.auth_token = std::move(auth_token);
    opening.member_correction = member_correction();
  }
  return opening;
}

OpeningSettings blank_opening_settings() {
  static const OpeningSettings blank = std::make_shared<const config::AsrConfig>();
  return blank;
}

bool non_blank(const std::optional<std::string>& value) {
  return value && !core::trim_white_space(*value).empty();
}

std::optional<std::string> missing_key(const std::optional<std::string>& key, std::string_view message) {
  if (non_blank(key)) return std::nullopt;
  return std::string(message);
}

bool streams_always(const config::AsrConfig&) { return true; }

// Members are destroyed in reverse order, so the settings rule is withdrawn before the entry
// itself.
SpeechProviderRegistration::SpeechProviderRegistration(const SpeechProvider& entry) : entry_(registered, entry) {
  if (entry.settings) settings_.emplace(*entry.settings);
}

}  // namespace orvane::asr
