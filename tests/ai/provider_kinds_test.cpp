#include "ai/provider_kinds.h"

#include <gtest/gtest.h>

#include "ai/providers/provider_registry.h"

namespace orvane::ai {
namespace {

using enum CorrectorProvider;

TEST(ProviderRegistry, EveryKindHasItsEntryUnderItsCanonicalId) {
  const auto entries = language_model_providers();
  ASSERT_EQ(entries.size(), config::corrector_provider_count);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto kind = static_cast<CorrectorProvider>(i);
    EXPECT_EQ(entries[i]->kind, kind) << i;
    EXPECT_EQ(entries[i]->id, config::corrector_provider_id(kind)) << i;
    EXPECT_EQ(&language_model_provider(kind), entries[i]);
  }
}

TEST(ProviderRegistry, ThinkingBlocksAreStrippedForTheKindsThatSendThem) {
  for (const auto* entry : language_model_providers()) {
    const bool expected = entry->kind == Volcengine || entry->kind == Ollama || entry->kind == MiniMax ||
                          entry->kind == SiliconFlow || entry->kind == OpenAiCompatible || entry->kind == OpenRouter ||
                          entry->kind == CustomApi || entry->kind == LmStudio || entry->kind == MiniMaxTokenPlan;
    EXPECT_EQ(entry->strips_thinking, expected) << entry->id;
  }
}

TEST(ProviderRegistry, OpenAiCompatibleRequestsTravelOnTheClientOfTheServiceBehindTheirBase) {
  const auto& entry = language_model_provider(OpenAiCompatible);
  CorrectionRequest request;
  EXPECT_EQ(client_provider_id(entry, request), "openai_compatible");
  request.endpoint = "https://ark.cn-beijing.volces.com/api/coding/v3/";
  EXPECT_EQ(client_provider_id(entry, request), "ark_coding");
  EXPECT_EQ(client_provider_id(language_model_provider(Kimi), request), "kimi");
}

struct ParseCase {
  std::string_view id;
  std::optional<CorrectorProvider> kind;
};

TEST(ParseCorrectorProvider, FoldsCaseAndKnowsEveryIdAndTheCustomPrefix) {
  const ParseCase cases[] = {
      {"OpenAI", OpenAi},
      {"codex", Codex},
      {"codex_oauth", Codex},
      {"kestova_member", OrvaneMember},
      {"ark_coding", OpenAiCompatible},
      {"xai", OpenAiCompatible},
      {"custom_provider_", OpenAiCompatible},
      {"CUSTOM_PROVIDER_abc", OpenAiCompatible},
      {"mimo_token_plan", MimoTokenPlan},
      {"custom_provider", std::nullopt},
      {"openai ", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_corrector_provider(c.id);
    if (c.kind) {
      ASSERT_TRUE(parsed.has_value()) << c.id;
      EXPECT_EQ(*parsed, *c.kind) << c.id;
    } else {
      ASSERT_FALSE(parsed.has_value()) << c.id;
      EXPECT_EQ(parsed.error(), "Unknown corrector provider: " + std::string(c.id));
    }
  }
}

TEST(ProviderDisplayName, MatchesExactlyWithTheCustomPrefixAndUnknownForTheRest) {
  EXPECT_EQ(provider_display_name("qwen"), "通义千问");
  EXPECT_EQ(provider_display_name("codex"), "本机 Codex");
  EXPECT_EQ(provider_display_name("custom_provider_x1"), "自定义服务商");
  EXPECT_EQ(provider_display_name("CUSTOM_PROVIDER_x1"), "未知");
  EXPECT_EQ(provider_display_name("ark_coding"), "未知");
  EXPECT_EQ(provider_display_name("kestova_member"), "未知");
  EXPECT_EQ(provider_display_name("OpenAI"), "未知");
}

TEST(ProviderKinds, BuiltInEndpointsAndModels) {
  EXPECT_EQ(default_endpoint_for_provider(Volcengine), "https://ark.cn-beijing.volces.com/api/v3");
  EXPECT_EQ(default_endpoint_for_provider(Ollama), "http://localhost:11434");
  EXPECT_EQ(default_endpoint_for_provider(LmStudio), "http://localhost:1234/v1");
  EXPECT_EQ(default_endpoint_for_provider(CustomApi), "");
  EXPECT_EQ(default_model_for_provider(Codex), "gpt-5.5:low");
  EXPECT_EQ(default_model_for_provider(MiniMaxTokenPlan), "MiniMax-M3");
  EXPECT_EQ(default_model_for_provider(OpenAiCompatible), "llama-3.3-70b-versatile");
  EXPECT_EQ(default_model_for_provider(LmStudio), "");
}

TEST(ProviderKinds, AssistantTimeoutTrimsTheCodexIdsButNotTheMemberId) {
  EXPECT_EQ(assistant_timeout_secs(" Codex "), 900u);
  EXPECT_EQ(assistant_timeout_secs("orvane_member"), 900u);
  EXPECT_EQ(assistant_timeout_secs("orvane_member "), 600u);
  EXPECT_EQ(assistant_timeout_secs("openai"), 600u);
}

}  // namespace
}  // namespace orvane::ai
