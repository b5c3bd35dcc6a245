/*
 * Completes the provider slots from the presets, moves old endpoints and keys to their current
 * places, and answers which key and address an Ark slot uses. migrate_provider_endpoints gives an
 * older Ark slot its plan, merges presets into slots named by the rule table, then replaces the
 * international MiniMax address. In the merge a user's value wins over the preset's. The two Ark
 * lookups leave the slot unchanged and choose by the plan's access method.
 */
#include <utility>

#include "config/ai/provider_base_urls.h"
#include "config/ai/provider_presets.h"
#include "config/ai/provider_settings_rules.h"
#include "config/config_utilities.h"
#include "config/migration/ai_normalization.h"
#include "core/text.h"

namespace orvane::config {

// The agent plan and international MiniMax addresses are compared with text stripped of trailing
// slashes, so they can match only if they end in none themselves.
const std::string_view ark_coding_plan_url = kArkCodingPlanBaseUrl;
const std::string_view ark_agent_plan_url = kArkAgentPlanBaseUrl;
const std::string_view minimax_international_url = kMiniMaxInternationalBaseUrl;
const std::string_view minimax_mainland_url = kMiniMaxBaseUrl;

namespace {

using SlotMember = std::optional<AiProviderConfig> AiProviders::*;

// The result is a view into the caller's text and lives no longer than it. For example, " /v1// "
// gives "/v1".
std::string_view without_trailing_slashes(std::string_view text) {
  text = core::trim_white_space(text);
  while (!text.empty() && text.back() == '/') text.remove_suffix(1);
  return text;
}

template <class T>
void take_if_absent(std::optional<T>& user, const std::optional<T>& preset) {
  if (!user) user = preset;
}

// Changes only a slot that has a key and no plan yet; the plan set at the end makes a second call
// do nothing.
void migrate_ark_coding_plan(std::optional<AiProviderConfig>& slot) {
  if (!slot || slot->ark_plan || core::is_absent_or_blank(slot->api_key)) return;
  // A missing endpoint or the agent plan's becomes the coding plan's; another address set by the
  // user stays.
  if (!slot->endpoint || without_trailing_slashes(*slot->endpoint) == ark_agent_plan_url)
    slot->endpoint = std::string(ark_coding_plan_url);
  slot->ark_plan = ArkPlanAccessConfig{"coding_plan", std::nullopt, slot->api_key};
}

}  // namespace

AiProviderConfig merge_provider_preset(AiProviderConfig user, const AiProviderConfig& preset) {
  take_if_absent(user.endpoint, preset.endpoint);
  take_if_absent(user.model, preset.model);
  take_if_absent(user.api_version, preset.api_version);
  take_if_absent(user.service_tier, preset.service_tier);
  take_if_absent(user.codex_auth_mode, preset.codex_auth_mode);
  take_if_absent(user.ark_plan, preset.ark_plan);
  take_if_absent(user.openrouter_routes, preset.openrouter_routes);
  take_if_absent(user.enabled, preset.enabled);
  // Keeps the first of equal ids and the order: a, b, a becomes a, b.
  if (user.custom_models) {
    std::vector<std::string> unique;
    for (std::string& model : *user.custom_models)
      if (std::ranges::find(unique, model) == unique.end()) unique.push_back(std::move(model));
    user.custom_models = std::move(unique);
  }
  if (user.local_codex_profiles) user.local_codex_profiles = dedup_local_codex_profiles(std::move(*user.local_codex_profiles));
  return user;
}

AiProviders migrate_provider_endpoints(AiProviders providers) {
  const AiProviders presets = ai_provider_presets();
  // Has to precede the merge: a plan taken from the preset would make this step return early, and
  // the user's key would not be copied into it.
  migrate_ark_coding_plan(providers.ark_coding);
  for (const ProviderSettingsRule& rule : builtin_provider_settings_rules()) {
    if (!rule.preset || !rule.slot) continue;
    const AiProviderConfig preset = (presets.*rule.slot).value_or(AiProviderConfig{});
    // An absent slot is merged as an empty one, so it ends up holding the preset's values.
    providers.*rule.slot = merge_provider_preset((providers.*rule.slot).value_or(AiProviderConfig{}), preset);
  }
  // Dereferenced untested, which relies on the merge above having filled this slot.
  auto& token_plan = providers.minimax_token_plan->endpoint;
  if (token_plan && without_trailing_slashes(*token_plan) == minimax_international_url)
    token_plan = std::string(minimax_mainland_url);
  // An empty preset adds nothing, so here the merge only removes duplicates; an absent slot stays
  // absent.
  for (SlotMember member : {&AiProviders::azure_openai, &AiProviders::custom_api})
    if (providers.*member) providers.*member = merge_provider_preset(std::move(*(providers.*member)), {});
  return providers;
}

std::optional<std::string> ark_coding_api_key(const AiProviderConfig& slot) {
  if (slot.ark_plan) {
    const ArkPlanAccessConfig& plan = *slot.ark_plan;
    const std::string method = plan.access_method.value_or("");
    bool coding = method == "coding_plan";
    // Without a known method the endpoint decides: one containing "/api/coding/" selects the
    // coding key, a missing or different one the agent key.
    if (method != "agent_plan" && method != "coding_plan")
      coding = slot.endpoint && slot.endpoint->find("/api/coding/") != std::string::npos;
    const std::optional<std::string>& chosen = coding ? plan.coding_plan_api_key : plan.agent_plan_api_key;
    // A blank plan key is passed over in favour of the slot's own key below.
    if (!core::is_absent_or_blank(chosen)) return chosen;
  }
  if (!core::is_absent_or_blank(slot.api_key)) return slot.api_key;
  return std::nullopt;
}

// With no plan, or a method other than these two, the slot's own endpoint is returned, which may
// be absent.
std::optional<std::string> ark_plan_base_url(const AiProviderConfig& slot) {
  if (slot.ark_plan && slot.ark_plan->access_method == "agent_plan") return std::string(ark_agent_plan_url);
  if (slot.ark_plan && slot.ark_plan->access_method == "coding_plan") return std::string(ark_coding_plan_url);
  return slot.endpoint;
}

}  // namespace orvane::config
