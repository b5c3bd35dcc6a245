#pragma once
// Where each speech provider id keeps its settings, one rule per id: the
// switch of its section, where the settings summary finds its credentials,
// its route through the shared HTTP clients and whether it is the account's
// member service. What the service does with its settings is the speech
// table's business (asr/speech_providers.h); the configuration, the HTTP
// client set and the AI resolution, below it, read these rules.
#include <optional>
#include <string_view>

#include "core/registered_entries.h"

namespace orvane::config {

struct AsrConfig;

// What the settings summary counts as a speech provider's credentials.
enum class SpeechCredential {
  settings,     // keys under its section (`section`, or "asr.<id>")
  none,         // nothing: it runs on this machine
  login_token,  // the account's sign-in
};

struct SpeechSettingsRule {
  std::string_view id;
  // The switch of its section; null: it has none.
  std::optional<bool> (*enabled)(const AsrConfig& asr) = nullptr;
  SpeechCredential credential = SpeechCredential::settings;
  // The section's key when it is not "asr.<id>".
  std::string_view section = {};
  // Its HTTP requests go without a proxy in proxy mode "auto".
  bool direct_route = false;
  // The account's member service, which may also organise the text it recognises.
  bool member_service = false;
};

// Every id beginning with this prefix names one of the user's own endpoints
// (an entry of `custom_providers`).
inline constexpr std::string_view kCustomSpeechProviderIdPrefix = "custom_asr_provider_";

// The rule of an id (exact); none for the user's own endpoints and unknown ids.
const SpeechSettingsRule* find_speech_settings_rule(std::string_view id);

// Adds a rule while it lives (a speech service a test adds); the rule must
// outlive it. Built-in ids keep their rules. At most eight at once;
// registering and lookups may run on any thread.
class SpeechSettingsRuleRegistration {
 public:
  explicit SpeechSettingsRuleRegistration(const SpeechSettingsRule& rule);

 private:
  core::RegisteredEntries<SpeechSettingsRule>::Registration rule_;
};

}  // namespace orvane::config
