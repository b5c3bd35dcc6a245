/*
 * Pins how the effective model, endpoint, key, enabled state and service tier of a provider are
 * worked out from an application configuration. The lookups take the configuration and a provider
 * id, and combine the provider's slot, the older flat keys and the built-in defaults. The tests
 * fill a slot, query it, change it and query again, so later checks in a test depend on the
 * earlier assignments. The last two tests cover the rule table behind the ids, including a rule
 * that is registered for a limited scope.
 */
#include "config/ai/provider_settings.h"

#include <gtest/gtest.h>

#include <set>

#include "config/ai/provider_ids.h"
#include "config/ai/provider_settings_rules.h"

namespace orvane::config {
namespace {

// Leaves the enabled flag and the other members absent, so a case that needs them sets them
// afterwards.
AiProviderConfig slot(std::optional<std::string> endpoint, std::optional<std::string> key = std::nullopt,
                      std::optional<std::string> model = std::nullopt) {
  AiProviderConfig config;
  config.endpoint = std::move(endpoint);
  config.api_key = std::move(key);
  config.model = std::move(model);
  return config;
}

// A configuration with a provider table (empty unless filled).
AppConfig with_table() {
  AppConfig config;
  // The AI section has to be created before the table inside it, since both are optionals.
  config.ai.emplace().providers.emplace();
  return config;
}

// Dereferences both optionals unchecked, so it may only be given a configuration made by
// with_table.
AiProviders& table(AppConfig& config) { return *config.ai->providers; }

TEST(ProviderLookups, SlotThenFlatKeyWithDefaultsOnlyForAbsentSlotValues) {
  AppConfig config = with_table();
  // xAI: an absent slot takes the built-in model; a blank one does not.
  EXPECT_EQ(provider_model_from_config(config, "xai"), "grok-4.5");
  // The slot is absent here, so this is the built-in endpoint. Once a slot is present but blank,
  // the default no longer applies.
  EXPECT_EQ(provider_endpoint_from_config(config, "xai"), "https://api.x.ai/v1");
  table(config).xai = slot(std::nullopt, std::nullopt, "  ");
  EXPECT_EQ(provider_model_from_config(config, "xai"), std::nullopt);
  // A blank slot endpoint falls to the flat key where there is one.
  table(config).deepseek = slot(" ");
  config.legacy_ai_correction.corrector_deepseek_endpoint = "https://legacy/v1";
  EXPECT_EQ(provider_endpoint_from_config(config, "deepseek"), "https://legacy/v1");
  // There is no flat value to fall back on for gemini, so a blank endpoint ends in nothing rather
  // than in the preset.
  table(config).gemini = slot(" ");
  EXPECT_EQ(provider_endpoint_from_config(config, "gemini"), std::nullopt);
  // Values keep their blanks; keys are trimmed.
  table(config).openai = slot(" https://o/v1 ", "  sk-1 \n");
  EXPECT_EQ(provider_endpoint_from_config(config, "openai"), " https://o/v1 ");
  EXPECT_EQ(provider_api_key_from_config(config, "openai"), "sk-1");
  // Ids are exact.
  EXPECT_EQ(provider_api_key_from_config(config, "OpenAI"), std::nullopt);
}

TEST(ProviderLookups, WithoutAProviderTableOnlyTheFlatKeysCount) {
  // No AI section exists at all. With an empty table "xai" resolves to its built-in model, but
  // without a table it gives nothing, so the defaults depend on the table being there.
  AppConfig config;
  config.legacy_ai_correction.corrector_qwen_model = "qwen-max";
  EXPECT_EQ(provider_model_from_config(config, "qwen"), "qwen-max");
  EXPECT_EQ(provider_model_from_config(config, "xai"), std::nullopt);
  EXPECT_EQ(provider_endpoint_from_config(config, "ark_coding"), std::nullopt);
  EXPECT_FALSE(is_provider_enabled(config, "orvane_member"));
}

TEST(ProviderLookups, CodexIdsReadOneSlotModelAndNeverAnEndpointOrKey) {
  AppConfig config = with_table();
  // Endpoint and key are filled in on purpose, so the empty results below show that they are
  // ignored and not merely missing. Both ids read this one slot, and the effort suffix stays part
  // of the model.
  table(config).local_codex = slot("https://x", "k", "gpt-5.5:high");
  for (const char* id : {"codex", "local_codex"}) {
    EXPECT_EQ(provider_model_from_config(config, id), "gpt-5.5:high");
    EXPECT_EQ(provider_endpoint_from_config(config, id), std::nullopt);
    EXPECT_EQ(provider_api_key_from_config(config, id), std::nullopt);
  }
}

TEST(ProviderLookups, ArkPlanKeysAndEndpoints) {
  AppConfig config = with_table();
  EXPECT_EQ(provider_endpoint_from_config(config, "ark_coding"), "https://ark.cn-beijing.volces.com/api/plan/v3");
  AiProviderConfig ark = slot(std::nullopt, "slot-key");
  // The coding plan is selected but its own key is blank, so the lookup falls back to the slot
  // key. The filled agent key is passed over because it belongs to the other plan. With no
  // endpoint in the slot, the access method also decides the endpoint.
  ark.ark_plan = ArkPlanAccessConfig{"coding_plan", "agent-key", " "};
  table(config).ark_coding = ark;
  EXPECT_EQ(provider_api_key_from_config(config, "ark_coding"), "slot-key");
  EXPECT_EQ(provider_endpoint_from_config(config, "ark_coding"), "https://ark.cn-beijing.volces.com/api/coding/v3");
  // With no access method given, the coding endpoint below is what makes the coding plan's key
  // apply. The slot key is still set from before, so this also shows that a filled plan key goes
  // ahead of it.
  ark.ark_plan = ArkPlanAccessConfig{std::nullopt, "agent-key", "coding-key"};
  ark.endpoint = "https://ark.cn-beijing.volces.com/api/coding/v3";
  table(config).ark_coding = ark;
  EXPECT_EQ(provider_api_key_from_config(config, "ark_coding"), "coding-key");
  // A blank endpoint yields nothing, whereas an absent slot at the top of the test gave the
  // default plan endpoint.
  ark.endpoint = " ";
  table(config).ark_coding = ark;
  EXPECT_EQ(provider_endpoint_from_config(config, "ark_coding"), std::nullopt);
}

TEST(ProviderEnabled, FlagThenKeyWithTheLocalServersOffAndTheMemberBySignIn) {
  AppConfig config = with_table();
  // An endpoint alone does not switch a local server on; it needs the explicit flag set next.
  table(config).ollama = slot("http://localhost:11434");
  EXPECT_FALSE(is_provider_enabled(config, "ollama"));
  table(config).ollama->enabled = true;
  EXPECT_TRUE(is_provider_enabled(config, "ollama"));
  EXPECT_FALSE(is_provider_enabled(config, "openai"));
  table(config).openai = slot(std::nullopt, "k");
  EXPECT_TRUE(is_provider_enabled(config, "openai"));
  // An explicit false outweighs the key that enabled the provider a moment ago.
  table(config).openai->enabled = false;
  EXPECT_FALSE(is_provider_enabled(config, "openai"));

  // For a user-defined provider the endpoint is what counts next to the flag. With a key and a
  // blank endpoint it is off; with an endpoint and no key it is on, which allows servers that need
  // no key.
  CustomProvider custom;
  custom.id = "custom_provider_1";
  custom.enabled = true;
  custom.endpoint = " ";
  custom.api_key = "k";
  table(config).custom_providers = std::vector{custom};
  EXPECT_FALSE(is_provider_enabled(config, "custom_provider_1"));
  (*table(config).custom_providers)[0].endpoint = "https://mine/v1";
  (*table(config).custom_providers)[0].api_key.reset();
  EXPECT_TRUE(is_provider_enabled(config, "custom_provider_1"));

  table(config).orvane_member = OrvaneMemberProviderConfig{false, std::nullopt};
  EXPECT_FALSE(is_provider_enabled(config, "orvane_member"));
  // Creating the user record is enough, even with its members at their defaults. The slot's flag
  // is still false from above, so the sign-in decides and the flag does not.
  config.auth.emplace().user.emplace();
  EXPECT_TRUE(is_provider_enabled(config, "orvane_member"));
}

TEST(ProviderSmallLookups, TierRouteEffortAndModelSpecs) {
  AppConfig config = with_table();
  table(config).volcengine = slot(std::nullopt);
  // Blanks are tolerated in the comparison but returned untouched, while "Fast" is refused because
  // case matters.
  table(config).volcengine->service_tier = " fast ";
  EXPECT_EQ(volcengine_fast_service_tier(config, "volcengine"), " fast ");
  table(config).volcengine->service_tier = "Fast";
  EXPECT_EQ(volcengine_fast_service_tier(config, "volcengine"), std::nullopt);

  table(config).openrouter = slot(std::nullopt);
  // Mode and tag are cleaned up at lookup: "ONLY " and " groq " become "only" and "groq". A route
  // without a mode and one with the mode "pin" give no preference, even though their tags are
  // filled.
  table(config).openrouter->openrouter_routes =
      OpenRouterRoutes{{"m", {"ONLY ", " groq "}}, {"auto", {std::nullopt, "groq"}}, {"x", {"pin", "groq"}}};
  EXPECT_EQ(openrouter_route_for_model(config, "openrouter", "m"), (OpenRouterRoutePreference{"only", "groq"}));
  EXPECT_EQ(openrouter_route_for_model(config, "openrouter", "auto"), std::nullopt);
  EXPECT_EQ(openrouter_route_for_model(config, "openrouter", "x"), std::nullopt);

  EXPECT_EQ(provider_reasoning_effort(config, "stepfun"), "low");
  EXPECT_EQ(provider_reasoning_effort(config, "xai"), "low");
  // The effort for xai depends on the model: the built-in one gives "low", and this one gives
  // none.
  table(config).xai = slot(std::nullopt, std::nullopt, "grok-5");
  EXPECT_EQ(provider_reasoning_effort(config, "xai"), std::nullopt);

  // Both halves are trimmed and the effort is lower-cased. A text that starts with the colon has
  // no model part and is kept whole, and a trailing colon yields no effort.
  EXPECT_EQ(split_model_and_effort(" gpt-5.5 : Low "), (std::pair<std::string, std::optional<std::string>>{"gpt-5.5", "low"}));
  EXPECT_EQ(split_model_and_effort(":low").first, ":low");
  EXPECT_EQ(split_model_and_effort("gpt-5.5:").second, std::nullopt);
  EXPECT_EQ(parse_reasoning_effort("OFF"), "none");
  // The four cases mark the limits of the priority tier. Letter case and an effort suffix do not
  // matter, and "-mini" after the version is accepted. The lower version 5.3 is refused, and so is
  // "5.4o", where a letter follows the version directly.
  EXPECT_EQ(codex_default_service_tier("gpt-5.4"), "priority");
  EXPECT_EQ(codex_default_service_tier("GPT-6-mini:low"), "priority");
  EXPECT_EQ(codex_default_service_tier("gpt-5.3"), std::nullopt);
  EXPECT_EQ(codex_default_service_tier("gpt-5.4o"), std::nullopt);
}

TEST(ProviderSettingsRules, EverySlotHasOneRuleAndEveryPresetASlot) {
  std::set<std::string_view> ids;
  for (const ProviderSettingsRule& rule : builtin_provider_settings_rules()) {
    // The insertion reports false for an id that is already in the set, which exposes a second
    // rule for the same provider.
    EXPECT_TRUE(ids.insert(rule.id).second) << rule.id;
    // A preset is tied to a slot, so a rule that has one must also point to the slot member it
    // belongs to.
    if (rule.preset) {
      EXPECT_NE(rule.slot, nullptr) << rule.id;
    }
  }
  // Checked in this direction only, so rules for ids that are not slot names are allowed.
  for (const std::string_view slot : provider_slots) EXPECT_TRUE(ids.contains(slot)) << slot;
}

TEST(ProviderSettingsRules, ARegisteredRuleIsReadUntilItsRegistrationEnds) {
  AppConfig config = with_table();
  table(config).custom_api = slot("https://acme/v1", " k ", "acme-1");
  // Members not named here keep their defaults, so an id and a slot are enough for a working rule.
  const ProviderSettingsRule acme{.id = "acme", .slot = &AiProviders::custom_api};
  {
    // The registration lasts as long as this object, so the surrounding block sets how long "acme"
    // is known. Without a named variable it would end at once, before the checks below.
    const ProviderSettingsRuleRegistration registration{acme};
    EXPECT_EQ(provider_endpoint_from_config(config, "acme"), "https://acme/v1");
    EXPECT_EQ(provider_api_key_from_config(config, "acme"), "k");
    EXPECT_TRUE(is_provider_enabled(config, "acme"));
  }
  // The configuration has not changed and its slot still holds "acme-1", so the empty result comes
  // from the rule being gone.
  EXPECT_EQ(provider_model_from_config(config, "acme"), std::nullopt);
  EXPECT_FALSE(is_provider_enabled(config, "acme"));
}

}  // namespace
}  // namespace orvane::config
