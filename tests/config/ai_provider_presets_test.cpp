/*
 * Pins the built-in preset of each provider slot: endpoint, model, and which other members stay
 * unset. A parameterised test checks the slots that hold a general provider record, one row per
 * slot. Two plain tests then cover values shared between slots, slots that are empty or default,
 * and the independence of the tables returned by separate calls.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "config/ai/provider_presets.h"

namespace orvane::config {
namespace {

using Slot = std::optional<AiProviderConfig> AiProviders::*;

// Absent endpoint parts mean that the preset must have no endpoint at all. Prefix and path have to
// be given together, since both are dereferenced once the preset has an endpoint.
struct PresetCase {
  const char* slot_name;
  Slot slot;
  std::optional<std::string> endpoint_prefix;  // scheme and host are ours to pick, so only the kind is pinned
  std::optional<std::string> endpoint_path;
  std::optional<std::string> model;
};

class ProviderPreset : public testing::TestWithParam<PresetCase> {};

TEST_P(ProviderPreset, HoldsItsEndpointAndModelAndNothingElse) {
  const PresetCase& expected = GetParam();
  const AiProviders presets = ai_provider_presets();
  const std::optional<AiProviderConfig>& slot = presets.*expected.slot;
  ASSERT_TRUE(slot.has_value());
  // Compares optionals, so an absent model and an empty one are different results: openrouter
  // expects none, lm_studio expects "".
  EXPECT_EQ(slot->model, expected.model);
  // Presence has to agree before the block below runs, because that block dereferences the
  // expected prefix and path.
  ASSERT_EQ(slot->endpoint.has_value(), expected.endpoint_prefix.has_value());
  if (slot->endpoint) {
    EXPECT_TRUE(slot->endpoint->starts_with(*expected.endpoint_prefix)) << *slot->endpoint;
    EXPECT_TRUE(slot->endpoint->ends_with(*expected.endpoint_path)) << *slot->endpoint;
  }
  // The remaining members must be absent, so a preset that gains a value in one of them fails
  // here.
  EXPECT_EQ(slot->api_key, std::nullopt);
  EXPECT_EQ(slot->ark_plan, std::nullopt);
  EXPECT_EQ(slot->custom_models, std::nullopt);
  EXPECT_EQ(slot->local_codex_profiles, std::nullopt);
  EXPECT_EQ(slot->api_version, std::nullopt);
  EXPECT_EQ(slot->codex_auth_mode, std::nullopt);
  EXPECT_EQ(slot->openrouter_routes, std::nullopt);
  // Recognises the two Codex slots by their member pointer. They alone are expected to be switched
  // off explicitly and to carry a service tier; for the others both members are absent, which is
  // not the same as false.
  const bool codex = expected.slot == &AiProviders::local_codex || expected.slot == &AiProviders::codex_oauth;
  EXPECT_EQ(slot->enabled, codex ? std::optional<bool>(false) : std::nullopt);
  EXPECT_EQ(slot->service_tier, codex ? std::optional<std::string>("priority") : std::nullopt);
}

const std::string https = "https://";
// Expands to two initialisers, so SLOT(kimi) gives "kimi" and &AiProviders::kimi, and the test
// name cannot drift from the member it checks.
#define SLOT(name) #name, &AiProviders::name

// Where the path is "", the ends_with check holds for whatever endpoint is there, so ollama and
// lm_studio are pinned by their prefix alone.
INSTANTIATE_TEST_SUITE_P(
    Slots, ProviderPreset,
    testing::Values(PresetCase{SLOT(volcengine), https, "/api/v3", "doubao-seed-2-0-lite-260428"},
                    PresetCase{SLOT(openai), https, "/v1", "gpt-5.4-mini"},
                    PresetCase{SLOT(xai), https, "/v1", "grok-4.5"},
                    PresetCase{SLOT(zhipu), https, "/api/paas/v4", "glm-5.2"},
                    PresetCase{SLOT(deepseek), https, "/v1", "deepseek-v4-flash"},
                    PresetCase{SLOT(qwen), https, "/compatible-mode/v1", "qwen3.6-flash"},
                    PresetCase{SLOT(kimi), https, "/v1", "kimi-k2.6"},
                    PresetCase{SLOT(minimax), https, "/v1", "MiniMax-M3"},
                    PresetCase{SLOT(minimax_token_plan), https, "/v1", "MiniMax-M3"},
                    PresetCase{SLOT(siliconflow), https, "/v1", "deepseek-ai/DeepSeek-V3.2"},
                    PresetCase{SLOT(mimo), https, "/v1", "mimo-v2.5"},
                    PresetCase{SLOT(mimo_token_plan), https, "/v1", "mimo-v2.5"},
                    PresetCase{SLOT(ark_coding), https, "/api/plan/v3", "doubao-seed-2.0-mini"},
                    PresetCase{SLOT(stepfun), https, "/v1", "step-3.7-flash"},
                    PresetCase{SLOT(openai_compatible), "https://api.example.com", "/v1", std::nullopt},
                    PresetCase{SLOT(openrouter), https, "/api/v1", std::nullopt},
                    PresetCase{SLOT(ollama), "http://localhost:11434", "", std::nullopt},
                    PresetCase{SLOT(local_codex), std::nullopt, std::nullopt, "gpt-5.5:low"},
                    PresetCase{SLOT(codex_oauth), std::nullopt, std::nullopt, "gpt-5.5:low"},
                    PresetCase{SLOT(gemini), https, "/v1beta", "gemini-3.5-flash"},
                    PresetCase{SLOT(claude), https, "/v1", "claude-sonnet-4-6"},
                    PresetCase{SLOT(lm_studio), "http://localhost:1234/v1", "", ""}),
    [](const auto& info) { return std::string(info.param.slot_name); });

#undef SLOT

TEST(ProviderPresets, SharedValuesAgreeAndEmptySlotsStayAbsent) {
  const AiProviders presets = ai_provider_presets();
  EXPECT_EQ(presets.minimax, presets.minimax_token_plan);
  const auto origin = [](const std::string& url) { return url.substr(0, url.find('/', url.find("//") + 2)); };
  // The two Volcengine slots differ in path but must share scheme and host.
  EXPECT_EQ(origin(*presets.volcengine->endpoint), origin(*presets.ark_coding->endpoint));
  // An optional equals a default record only when it holds one, so these three slots must be
  // present with nothing filled in, unlike the absent ones below.
  EXPECT_EQ(presets.orvane, OrvaneProviderConfig{});
  EXPECT_EQ(presets.orvane_member, OrvaneMemberProviderConfig{});
  EXPECT_EQ(presets.kestova_member, OrvaneMemberProviderConfig{});
  EXPECT_EQ(presets.azure_openai, std::nullopt);
  EXPECT_EQ(presets.custom_api, std::nullopt);
  EXPECT_EQ(presets.custom_providers, std::nullopt);
}

TEST(ProviderPresets, EachCallGivesAnIndependentTable) {
  // The first table is changed before the second is requested, so a table shared between calls
  // would show the changes in the checks below.
  AiProviders first = ai_provider_presets();
  first.openai->model = "changed";
  first.local_codex->enabled = true;
  const AiProviders second = ai_provider_presets();
  EXPECT_EQ(second.openai->model, "gpt-5.4-mini");
  EXPECT_EQ(second.local_codex->enabled, false);
}

}  // namespace
}  // namespace orvane::config
