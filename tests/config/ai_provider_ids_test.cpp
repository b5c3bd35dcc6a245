/*
 * Pins the names and the order of the provider slots, so that adding, renaming or moving one has
 * to be repeated here.
 */
#include <gtest/gtest.h>

#include <string>

#include "config/ai/provider_ids.h"

namespace orvane::config {
namespace {

TEST(ProviderIds, SlotsAreTheTableKeysInDeclarationOrder) {
  const char* expected[] = {"volcengine", "openai", "xai", "zhipu", "deepseek", "qwen", "kimi", "minimax",
                            "minimax_token_plan", "siliconflow", "mimo", "mimo_token_plan", "ark_coding",
                            "stepfun", "openai_compatible", "openrouter", "ollama", "local_codex",
                            "codex_oauth", "orvane", "orvane_member", "kestova_member", "gemini", "claude",
                            "azure_openai", "custom_api", "lm_studio"};
  // Equal lengths are asserted first, because the loop indexes the expected array by the slot
  // count.
  ASSERT_EQ(std::size(expected), provider_slots.size());
  for (std::size_t i = 0; i < provider_slots.size(); ++i) EXPECT_EQ(provider_slots[i], expected[i]);
}

}  // namespace
}  // namespace orvane::config
