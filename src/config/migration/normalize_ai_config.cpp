/*
 * Brings an AI section, whether loaded, built from legacy keys or made of defaults, to a complete
 * form. Missing parts are created first, so that later steps can dereference them. Then retired
 * model ids are rewritten, a managed local Codex moves to `codex_oauth`, and the input assistant
 * borrows the correction's provider if it has none. The order matters, since later steps read what
 * earlier ones settled.
 */
#include "config/ai/ai_defaults.h"
#include "config/ai/provider_settings.h"
#include "config/ai/provider_presets.h"
#include "config/ai/provider_settings_rules.h"
#include "config/migration/ai_normalization.h"

namespace orvane::config {

namespace {

// The model ids a service retired, in its slot and in the features that
// name its provider.
void migrate_retired_model_ids(AiProviders& providers, InputAssistantSettings& assistant, ChatModelSettings& chat) {
  for (const ProviderSettingsRule& rule : builtin_provider_settings_rules()) {
    if (!rule.migrate_model || !rule.slot) continue;
    if (auto& slot = providers.*rule.slot) rule.migrate_model(slot->model);
  }
  // Pairs of pointers, so that a rewrite lands in the caller's settings. A feature without a
  // provider keeps its model, as there is no rule to look up.
  for (auto [provider, model] : {std::pair{&assistant.provider, &assistant.model}, std::pair{&chat.provider, &chat.model}}) {
    const ProviderSettingsRule* rule = *provider ? find_provider_settings_rule(**provider) : nullptr;
    if (rule && rule->migrate_model) rule->migrate_model(*model);
  }
}

// A managed local Codex runs through the Codex sign-in: its choices move to
// `codex_oauth`, and the features that used it follow.
void move_managed_local_codex(AiConfig& ai) {
  // Both slots are dereferenced untested, so this may run only after the provider step has filled
  // them.
  AiProviderConfig& local = *ai.providers->local_codex;
  if (local.codex_auth_mode != "managed") return;
  AiProviderConfig& oauth = *ai.providers->codex_oauth;
  // Only values set on the local slot overwrite; an absent one leaves the sign-in slot's own value
  // in place.
  if (local.enabled) oauth.enabled = local.enabled;
  if (local.model) oauth.model = local.model;
  if (local.custom_models) oauth.custom_models = local.custom_models;
  if (local.local_codex_profiles) oauth.local_codex_profiles = local.local_codex_profiles;
  if (local.service_tier) oauth.service_tier = local.service_tier;
  local.enabled = false;
  local.codex_auth_mode.reset();
  if (ai.correction->provider == "local_codex") ai.correction->provider = "codex_oauth";
  if (ai.input_assistant->provider == "local_codex") ai.input_assistant->provider = "codex_oauth";
}

}  // namespace

AiConfig normalize_ai_config(AiConfig ai) {
  if (!ai.correction) ai.correction = default_ai_correction_settings();
  ai.correction = migrate_nested_correction_switches(std::move(*ai.correction));

  if (!ai.providers) ai.providers = ai_provider_presets();
  ai.providers = migrate_provider_endpoints(std::move(*ai.providers));

  InputAssistantSettings& assistant = ai.input_assistant ? *ai.input_assistant : ai.input_assistant.emplace();
  if (!assistant.use_dictionary) assistant.use_dictionary = true;
  // Copies the dictionary switch, which is therefore settled first: dictionary false with memory
  // unset gives memory false, both unset gives both true.
  if (!assistant.use_memory) assistant.use_memory = assistant.use_dictionary;
  ChatModelSettings& chat = ai.chat ? *ai.chat : ai.chat.emplace();

  ai.memory_learning = normalize_memory_learning(ai.memory_learning.value_or(default_memory_learning_settings()));
  ai.codex_network = normalize_codex_network(ai.codex_network.value_or(default_codex_network_settings()));

  migrate_retired_model_ids(*ai.providers, assistant, chat);

  // Comes after the id rewrite, so the model it copies has been through it, and before the
  // borrowing below, so that the assistant gets "codex_oauth" and not "local_codex".
  move_managed_local_codex(ai);

  if (!assistant.provider && ai.correction->provider) {
    assistant.provider = ai.correction->provider;
    // Only an assistant that has just borrowed its provider takes the slot's model, and a model of
    // its own is kept.
    if (!assistant.model) assistant.model = provider_slot_model(*ai.providers, *assistant.provider);
  }
  if (!ai.personal_preference_enabled) ai.personal_preference_enabled = true;
  return ai;
}

}  // namespace orvane::config
