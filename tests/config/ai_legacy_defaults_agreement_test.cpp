/*
 * Cross-checks the flat correction settings against the provider presets and the nested correction
 * defaults. A table of member pointers ties each flat endpoint and model to its preset slot, and
 * one loop compares them. The switches and the chosen provider are compared afterwards, outside
 * the table.
 */
#include <gtest/gtest.h>

#include "config/ai/ai_defaults.h"
#include "config/ai/provider_presets.h"
#include "config/legacy/legacy_ai_correction_keys.h"

namespace orvane::config {
namespace {

// The flat record of a new configuration and the AI section are built in two
// places; a preset that moves must move in both.
TEST(LegacyAiDefaults, AgreeWithThePresetTableAndTheNestedCorrectionDefaults) {
  const LegacyAiCorrectionKeys flat = default_legacy_ai_correction_settings();
  const AiProviders presets = ai_provider_presets();
  using Text = std::optional<std::string> LegacyAiCorrectionKeys::*;
  // The slot is held by reference into the local preset table, so that table has to outlive the
  // pairs. Clearing same_model skips the model comparison but still requires the flat model to be
  // present.
  struct Pair {
    Text endpoint;
    Text model;
    const std::optional<AiProviderConfig>& slot;
    bool same_model;
  };
  const Pair pairs[] = {
      {&LegacyAiCorrectionKeys::corrector_volcengine_endpoint, &LegacyAiCorrectionKeys::corrector_volcengine_model,
       presets.volcengine, true},
      {&LegacyAiCorrectionKeys::corrector_openai_endpoint, &LegacyAiCorrectionKeys::corrector_openai_model,
       presets.openai, true},
      {&LegacyAiCorrectionKeys::corrector_zhipu_endpoint, &LegacyAiCorrectionKeys::corrector_zhipu_model,
       presets.zhipu, true},
      {&LegacyAiCorrectionKeys::corrector_deepseek_endpoint, &LegacyAiCorrectionKeys::corrector_deepseek_model,
       presets.deepseek, true},
      {&LegacyAiCorrectionKeys::corrector_qwen_endpoint, &LegacyAiCorrectionKeys::corrector_qwen_model,
       presets.qwen, true},
      {&LegacyAiCorrectionKeys::corrector_kimi_endpoint, &LegacyAiCorrectionKeys::corrector_kimi_model,
       presets.kimi, true},
      {&LegacyAiCorrectionKeys::corrector_minimax_endpoint, &LegacyAiCorrectionKeys::corrector_minimax_model,
       presets.minimax, true},
      // These two keep a flat model of their own while the preset slot has none.
      {&LegacyAiCorrectionKeys::corrector_ollama_endpoint, &LegacyAiCorrectionKeys::corrector_ollama_model,
       presets.ollama, false},
      {&LegacyAiCorrectionKeys::corrector_openai_compatible_endpoint,
       &LegacyAiCorrectionKeys::corrector_openai_compatible_model, presets.openai_compatible, false},
  };
  for (const Pair& pair : pairs) {
    // Stops the test before the slot is dereferenced below.
    ASSERT_TRUE(pair.slot.has_value());
    // Both sides are optionals, so an endpoint missing on one side alone also fails.
    EXPECT_EQ(flat.*pair.endpoint, pair.slot->endpoint);
    ASSERT_TRUE((flat.*pair.model).has_value());
    if (pair.same_model) {
      EXPECT_EQ(flat.*pair.model, pair.slot->model);
    }
  }
  // The loop left these two models uncompared, so their values are pinned here as literals.
  EXPECT_EQ(flat.corrector_ollama_model, "llama3.2");
  EXPECT_EQ(flat.corrector_openai_compatible_model, "llama-3.3-70b-versatile");

  const AiCorrectionSettings nested = default_ai_correction_settings();
  EXPECT_EQ(flat.enable_ai_correction, nested.enabled);
  EXPECT_EQ(flat.corrector_use_function_call, nested.use_function_call);
  // The provider is where the two records differ on purpose: the flat one names volcengine, while
  // the nested one leaves the choice unset. Making them equal would break this test.
  EXPECT_EQ(flat.corrector_provider, "volcengine");
  EXPECT_EQ(nested.provider, std::nullopt);
}

}  // namespace
}  // namespace orvane::config
