// The chat's cost estimate: the price rows by provider family and model text.
#include <gtest/gtest.h>

#include "chat/cost.h"

namespace orvane::chat {
namespace {

TEST(ChatCost, EstimatesByProviderFamilyAndModel) {
  struct Case {
    const char* provider;
    const char* model;
    std::uint64_t input;
    std::uint64_t output;
    std::optional<std::uint64_t> cache_read;
    std::optional<std::uint64_t> cache_write;
    std::optional<double> cost;
  };
  const Case cases[] = {
      {"claude", "claude-3-5-haiku-latest", 1'000'000, 1'000'000, std::nullopt, std::nullopt, 4.8},
      {" Anthropic ", "Claude-Opus-4", 1'000, 0, 2'000, 0, 0.018},
      {"orvane_member", "orvane-pro", 1'000'000, 0, std::nullopt, std::nullopt, 3.0},
      {"openai", "gpt-4o-mini-2024-07-18", 1'000'000, 0, std::nullopt, std::nullopt, 0.15},
      {"openai", "o3-mini", 0, 1'000'000, std::nullopt, std::nullopt, 60.0},
      {"openai", "gpt-4.1", 1, 1, std::nullopt, std::nullopt, std::nullopt},
      {"openai", "gpt-5", 1, 1, std::nullopt, std::nullopt, std::nullopt},
      {"gemini", "gemini-2.0-flash", 2'000'000, 0, std::nullopt, std::nullopt, 0.15},
      {"gemini", "gemini-1.5-pro", 1'000'000, 0, std::nullopt, std::nullopt, 1.25},
      {"google", "gemma", 1, 1, std::nullopt, std::nullopt, std::nullopt},
      {"volcengine", "anything", 0, 0, std::nullopt, std::nullopt, 0.0},
      {"qwen", "qwen-max", 0, 0, 0, std::nullopt, 0.0},
      {"deepseek", "deepseek-chat", 1, 1, std::nullopt, std::nullopt, std::nullopt},
      {"azure_openai", "gpt-4o", 1, 1, std::nullopt, std::nullopt, std::nullopt},
      {"kestova_member", "x", 1, 1, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto cost = estimate_llm_cost(c.provider, c.model, c.input, c.output, c.cache_read, c.cache_write);
    ASSERT_EQ(cost.has_value(), c.cost.has_value()) << c.provider << " " << c.model;
    if (cost) {
      EXPECT_NEAR(*cost, *c.cost, 1e-12) << c.provider << " " << c.model;
    }
  }
}

}  // namespace
}  // namespace orvane::chat
