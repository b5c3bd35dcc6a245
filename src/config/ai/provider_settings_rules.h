#pragma once
// Where each language-model provider id keeps its settings, one rule per id:
// its slot of `ai.providers`, the flat keys of the earlier format, what a
// new configuration puts in the slot, which settings it needs and what the
// settings summary reports for it. The settings lookups, the presets and the
// summary all read these rules; what the provider does with its settings is
// the language-model table's business (ai/providers/provider_registry.h).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "config/ai/ai_providers.h"
#include "config/app_config.h"
#include "core/registered_entries.h"

namespace orvane::config {

// What a provider needs to authenticate.
enum class ProviderCredential : std::uint8_t {
  api_key,           // a key from the settings; a call without one fails
  optional_api_key,  // a key from the settings, sent when there is one
  none,              // no key at all (local servers, the Codex runtime)
  login_token,       // the account's login token in place of a key
};

// What decides the switch of a provider whose slot leaves `enabled` unset.
enum class EnabledWhenUnset : std::uint8_t { api_key, off, signed_in };

// What a new configuration puts in a provider's slot.
struct SlotPreset {
  std::optional<std::string_view> endpoint;
  std::optional<std::string_view> model;
  // Switched off with service tier "priority" (the local Codex runtime).
  bool off_with_priority_tier = false;
};

using LegacyAiText = std::optional<std::string> LegacyAiCorrectionKeys::*;

struct ProviderSettingsRule {
  std::string_view id;
  // Its slot of the provider table (a record of the common type); null:
  // none, and then the lookups read nothing but the hooks below.
  std::optional<AiProviderConfig> AiProviders::* slot = nullptr;
  // The key of the slot's credentials in the settings summary when the slot
  // is not the id's own; empty: "ai.providers.<id>".
  std::string_view slot_key = {};
  // The flat keys of the earlier format, read when the slot has no value.
  LegacyAiText legacy_endpoint = nullptr;
  LegacyAiText legacy_model = nullptr;
  LegacyAiText legacy_api_key = nullptr;
  // What a new configuration starts with; none for a slot left absent.
  std::optional<SlotPreset> preset = std::nullopt;
  // The lookups take the preset's endpoint and model while the slot or its
  // value is absent.
  bool falls_back_on_preset = false;
  bool reads_endpoint = true;
  bool reads_api_key = true;
  EnabledWhenUnset enabled = EnabledWhenUnset::api_key;
  ProviderCredential credential = ProviderCredential::api_key;
  // The start-up normalisation copies the slot's model to the input assistant.
  bool assistant_copies_slot_model = true;
  // The slot's API version, service tier and OpenRouter routes reach requests.
  bool reads_api_version = false;
  bool reads_service_tier = false;
  bool reads_routes = false;
  // The model a correction asks for when the settings name none; empty: the
  // provider's built-in model.
  std::string_view correction_model = {};
  // The model the assistant and Total Recall use when the settings name
  // none; empty: they ask the user to set one.
  std::string_view assistant_model = {};

  // Rules of their own, in place of the slot's plain reading; null: none.
  std::optional<std::string> (*endpoint)(const AppConfig& config) = nullptr;
  std::optional<std::string> (*api_key)(const AppConfig& config) = nullptr;
  std::optional<std::string> (*reasoning_effort)(const AppConfig& config) = nullptr;
  // Rewrites the model ids its service retired, on load: in its slot and in
  // the features that name the provider.
  void (*migrate_model)(std::optional<std::string>& model) = nullptr;
  // A slot of a type of its own: its switch and its model.
  std::optional<bool> (*own_switch)(const AiProviders& table) = nullptr;
  std::optional<std::string> (*own_slot_model)(const AiProviders& table) = nullptr;
  // Reached without a proxy in proxy mode "auto" (the HTTP client set, below
  // the provider tables, reads it here).
  bool direct_route = false;
};

// The rule of an id (exact); none for an id without one (user-defined ids
// live in `custom_providers`).
const ProviderSettingsRule* find_provider_settings_rule(std::string_view id);
// The rules of the built-in ids, in the table's order.
std::span<const ProviderSettingsRule> builtin_provider_settings_rules();

// Adds a rule while it lives (a provider a test adds); the rule must outlive
// it. Built-in ids keep their rules. At most eight at once; registering and
// lookups may run on any thread.
class ProviderSettingsRuleRegistration {
 public:
  explicit ProviderSettingsRuleRegistration(const ProviderSettingsRule& rule);

 private:
  core::RegisteredEntries<ProviderSettingsRule>::Registration rule_;
};

}  // namespace orvane::config
