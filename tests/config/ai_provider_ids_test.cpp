#include <gtest/gtest.h>

#include <set>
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
  ASSERT_EQ(std::size(expected), provider_slots.size());
  for (std::size_t i = 0; i < provider_slots.size(); ++i) EXPECT_EQ(provider_slots[i].id, expected[i]);
}

TEST(ProviderIds, AliasesResolveToTheirKindsCanonicalId) {
  struct Case {
    std::string_view id;
    std::string_view canonical;
  };
  const Case cases[] = {{"xai", "openai_compatible"},   {"stepfun", "openai_compatible"},
                        {"ark_coding", "openai_compatible"}, {"codex_oauth", "local_codex"},
                        {"kestova_member", "orvane_member"}, {"minimax_token_plan", "minimax_token_plan"},
                        {"codex", "local_codex"},            {"mimo_token_plan", "mimo_token_plan"}};
  for (const auto& c : cases) {
    std::optional<CorrectorProvider> kind;
    for (const auto& entry : provider_slots) {
      if (entry.id == c.id) kind = entry.kind;
    }
    for (const auto& entry : provider_ids_without_slot) {
      if (entry.id == c.id) kind = entry.kind;
    }
    ASSERT_TRUE(kind) << c.id;
    EXPECT_EQ(corrector_provider_id(*kind), c.canonical) << c.id;
  }
}

TEST(ProviderIds, EveryKindHasADistinctCanonicalIdThatIsASlotOfThatKind) {
  std::set<std::string_view> seen;
  for (std::size_t k = 0; k < corrector_provider_count; ++k) {
    const auto kind = static_cast<CorrectorProvider>(k);
    const std::string_view id = corrector_provider_id(kind);
    EXPECT_TRUE(seen.insert(id).second) << id;
    bool is_slot_of_kind = false;
    for (const auto& entry : provider_slots) is_slot_of_kind |= entry.id == id && entry.kind == kind;
    EXPECT_TRUE(is_slot_of_kind) << id;
  }
}

}  // namespace
}  // namespace orvane::config
