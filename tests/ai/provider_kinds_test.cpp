/*
 * Checks the provider table and the lookups built on it, with no server involved. The registry
 * tests walk the whole table and hold its structure: unique ids, one step from an alias to the
 * entry that corrects for it, and flags that agree with a list written here. The lookup tests then
 * go from an id to an entry, a display name, a default endpoint or model, or a timeout. Each
 * lookup has its own rule for case, surrounding spaces and the custom prefix, so an id accepted by
 * one may be unknown to another. Where a test needs an entry, kind_of supplies it, already
 * resolved through any alias.
 */
#include "ai/provider_kinds.h"

#include <gtest/gtest.h>

#include <set>

#include <nlohmann/json.hpp>

#include "ai/providers/provider_registry.h"
#include "config/ai/provider_ids.h"
#include "provider_kind.h"

namespace orvane::ai {
namespace {

TEST(ProviderQueries, TheLanguageModelTableHoldsOnlyBuiltInProvidersInOrder) {
  const auto ai = get_available_ai_providers();
  // The size is asserted first because front(), [1], [2] and back() below would read past a
  // shorter list. Adding or removing a listed provider means changing this number.
  ASSERT_EQ(ai.size(), 26u);
  EXPECT_EQ(ai.front(), "orvane_member");
  EXPECT_EQ(ai[1], "local_codex");
  EXPECT_EQ(ai[2], "codex_oauth");
  EXPECT_EQ(ai.back(), "orvane");
}

TEST(ProviderRegistry, EveryIdHasOneEntryAndCorrectsThroughAnEntryOfItsOwn) {
  std::set<std::string_view> ids;
  for (const LanguageModelProvider* entry : language_model_providers()) {
    // insert() reports false in .second when the id is already in the set, so a duplicate is named
    // in the failure.
    EXPECT_TRUE(ids.insert(entry->id).second) << entry->id;
    const LanguageModelProvider& kind = provider_kind(*entry);
    // The resolved entry must not point on to another one: an alias is a single step from its
    // kind.
    EXPECT_EQ(kind.corrects_as, nullptr) << entry->id;
    // A canonical entry needs at least one way to handle a correction: a function of its own, a
    // refusal text, or a filled-in correction description, recognised by its log label.
    EXPECT_TRUE(kind.correct || !kind.correction_refusal.empty() || !kind.correction.log_label.empty()) << entry->id;
  }
  // Every slot of the provider table names an entry.
  for (const std::string_view slot : config::provider_slots) EXPECT_NE(find_language_model_provider(slot), nullptr) << slot;
}

TEST(ProviderRegistry, AliasesCorrectThroughTheirKindsCanonicalEntry) {
  // Covers aliases, an entry that is its own kind (mimo_token_plan), and custom_provider_7, which
  // is found through its prefix and ends at openai_compatible.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"xai", "openai_compatible"},   {"stepfun", "openai_compatible"},     {"ark_coding", "openai_compatible"},
      {"codex_oauth", "local_codex"}, {"kestova_member", "orvane_member"},  {"codex", "local_codex"},
      {"mimo_token_plan", "mimo_token_plan"}, {"custom_provider_7", "openai_compatible"}};
  for (const auto& [id, canonical] : cases) {
    const LanguageModelProvider* entry = find_language_model_provider(id);
    ASSERT_NE(entry, nullptr) << id;
    EXPECT_EQ(provider_kind(*entry).id, canonical) << id;
  }
}

TEST(ProviderRegistry, ThinkingBlocksAreStrippedForTheKindsThatSendThem) {
  const std::set<std::string_view> stripping = {"volcengine", "ollama",         "minimax",    "siliconflow",
                                                "openai_compatible", "openrouter", "custom_api", "lm_studio",
                                                "minimax_token_plan"};
  for (const LanguageModelProvider* entry : language_model_providers()) {
    // Aliases are skipped; the set above names canonical ids, so xai, for example, would be
    // compared under a name it does not list.
    if (entry->corrects_as) continue;
    // The comparison works both ways: a flag missing from a listed kind fails, and so does a flag
    // set on a kind outside the set.
    EXPECT_EQ(entry->strips_thinking, stripping.contains(entry->id)) << entry->id;
  }
}

TEST(ProviderRegistry, OpenAiCompatibleRequestsTravelOnTheClientOfTheServiceBehindTheirBase) {
  const auto& entry = *kind_of("openai_compatible");
  CorrectionRequest request;
  EXPECT_EQ(client_provider_id(entry, request), "openai_compatible");
  // The address decides the client here: with no endpoint the id stays openai_compatible, and with
  // this one, trailing slash included, it becomes ark_coding.
  request.endpoint = "https://ark.cn-beijing.volces.com/api/coding/v3/";
  EXPECT_EQ(client_provider_id(entry, request), "ark_coding");
  // The same address leaves kimi on its own client, so the lookup by address does not apply to
  // that kind.
  EXPECT_EQ(client_provider_id(*kind_of("kimi"), request), "kimi");
}

struct ParseCase {
  // An id as the user or a config might write it; an empty kind beside it means the id must be
  // refused.
  std::string_view id;
  std::optional<std::string_view> kind;
};

TEST(ParseCorrectorProvider, FoldsCaseAndKnowsEveryIdAndTheCustomPrefix) {
  const ParseCase cases[] = {
      {"OpenAI", "openai"},
      {"codex", "local_codex"},
      {"codex_oauth", "local_codex"},
      {"kestova_member", "orvane_member"},
      {"ark_coding", "openai_compatible"},
      {"xai", "openai_compatible"},
      {"custom_provider_", "openai_compatible"},
      {"CUSTOM_PROVIDER_abc", "openai_compatible"},
      {"mimo_token_plan", "mimo_token_plan"},
      {"custom_provider", std::nullopt},
      {"openai ", std::nullopt},
      {"", std::nullopt},
  };
  // Case is folded but spaces are not trimmed, so "openai " fails. The custom prefix includes its
  // last underscore: "custom_provider_" passes with nothing after it, while "custom_provider" is
  // unknown.
  for (const auto& c : cases) {
    const auto parsed = parse_corrector_provider(c.id);
    if (c.kind) {
      ASSERT_TRUE(parsed.has_value()) << c.id;
      EXPECT_EQ((*parsed)->id, *c.kind) << c.id;
    } else {
      ASSERT_FALSE(parsed.has_value()) << c.id;
      // The message repeats the id unchanged, including a trailing space or an empty id.
      EXPECT_EQ(parsed.error(), "Unknown corrector provider: " + std::string(c.id));
    }
  }
}

// Unlike the parser, this lookup does not fold case: CUSTOM_PROVIDER_x1 and OpenAI both parse as
// correctors yet show as unknown. Ids such as ark_coding also parse without having a display name.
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
  EXPECT_EQ(default_endpoint_for_provider(*kind_of("volcengine")), "https://ark.cn-beijing.volces.com/api/v3");
  EXPECT_EQ(default_endpoint_for_provider(*kind_of("ollama")), "http://localhost:11434");
  EXPECT_EQ(default_endpoint_for_provider(*kind_of("lm_studio")), "http://localhost:1234/v1");
  EXPECT_EQ(default_endpoint_for_provider(*kind_of("custom_api")), "");
  // kind_of resolves aliases first, so codex yields the default of local_codex, and xai below
  // yields that of openai_compatible.
  EXPECT_EQ(default_model_for_provider(*kind_of("codex")), "gpt-5.5:low");
  EXPECT_EQ(default_model_for_provider(*kind_of("minimax_token_plan")), "MiniMax-M3");
  EXPECT_EQ(default_model_for_provider(*kind_of("xai")), "llama-3.3-70b-versatile");
  EXPECT_EQ(default_model_for_provider(*kind_of("lm_studio")), "");
}

TEST(ProviderKinds, CodexIdsAreTrimmedAndFoldedAndTheOAuthOneKeepsAManagedHome) {
  // Spaces are trimmed and case folded before the comparison, but a hyphen does not stand in for
  // the underscore.
  for (const char* id : {"codex", " Local_Codex ", " Codex_OAuth "}) EXPECT_TRUE(is_codex_provider(id)) << id;
  for (const char* id : {"", "codex-oauth", "openai"}) EXPECT_FALSE(is_codex_provider(id)) << id;
  EXPECT_EQ(codex_auth_mode_label("codex_oauth"), "managed");
  EXPECT_EQ(codex_auth_mode_label("local_codex"), "system");
}

TEST(ProviderKinds, AssistantTimeoutTrimsTheCodexIdsButNotTheMemberId) {
  EXPECT_EQ(assistant_timeout_secs(" Codex "), 900u);
  EXPECT_EQ(assistant_timeout_secs("orvane_member"), 900u);
  // One trailing space is enough to lose the longer limit: the member id is compared as written,
  // while " Codex " above still gets 900 seconds.
  EXPECT_EQ(assistant_timeout_secs("orvane_member "), 600u);
  EXPECT_EQ(assistant_timeout_secs("openai"), 600u);
}

}  // namespace
}  // namespace orvane::ai
