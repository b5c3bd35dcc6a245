/*
 * Checks how a request is fitted to a model or an endpoint: which options go into the JSON body,
 * which limits apply and which URL is called. The tests call free functions directly with literal
 * values, so no server or runtime takes part. Some functions work out a value from a model name or
 * URL, while others edit the json they are given in place. Several tests pass one json through
 * successive calls, so a later expectation also shows what the earlier call left behind or had
 * removed.
 */
#include "ai/request_shaping.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace orvane::ai {
namespace {

using nlohmann::json;

TEST(ResponsesOptions, ReasoningModelsLoseTemperatureAndGetTheirEffort) {
  // Case does not matter in the model name. Minor versions 5.1 and 5.5 give none, while 5 and 5.0
  // give minimal and the pro model gives high. The last row has a minor version too large for 32
  // bits; it gets minimal, as does an empty name.
  const std::pair<const char*, const char*> efforts[] = {
      {"GPT-5.1", "none"},         {"gpt-5.5-mini", "none"}, {"gpt-5", "minimal"}, {"gpt-5.0", "minimal"},
      {"gpt-5-pro-2025", "high"},  {"o4-mini", "minimal"},   {"", "minimal"},      {"gpt-5.99999999999", "minimal"},
  };
  for (const auto& [model, effort] : efforts) EXPECT_EQ(responses_reasoning_effort_for_model(model), effort) << model;
  EXPECT_TRUE(is_openai_reasoning_model("o4-mini"));
  EXPECT_FALSE(is_openai_reasoning_model("gpt-4.1"));

  json plain = {{"model", "gpt-4.1"}};
  // gpt-4.1 is no reasoning model, so the effort argument leaves no trace and the temperature is
  // written. 0.25 is exact in binary, which keeps the comparison free of rounding.
  build_responses_options(plain, "gpt-4.1", 0.25, "minimal");
  EXPECT_EQ(plain, (json{{"model", "gpt-4.1"}, {"temperature", 0.25}}));
  // The body already holds a temperature. The expected object has just reasoning and text, so the
  // call must remove that key as well as add its own.
  json reasoning = {{"temperature", 0.1}};
  build_responses_options(reasoning, "o3", 0.1, "minimal");
  EXPECT_EQ(reasoning, (json{{"reasoning", {{"effort", "minimal"}}}, {"text", {{"verbosity", "low"}}}}));
}

TEST(OpenRouterShaping, ReasoningByExactBaseModelAndRoutingByMode) {
  // The :free suffix is ignored when the model is matched, but case is not: X-AI/grok-4.5 misses
  // and gets effort none. The second call works on the same body, so the old object with exclude
  // has to be replaced, not merged.
  json body = {{"model", "x-ai/grok-4.5:free"}};
  apply_reasoning_options(body);
  EXPECT_EQ(body["reasoning"], (json{{"effort", "low"}, {"exclude", true}}));
  body["model"] = "X-AI/grok-4.5";
  apply_reasoning_options(body);
  EXPECT_EQ(body["reasoning"], (json{{"effort", "none"}}));

  // A provider value that is no object gives way to one, and both the mode and the name are
  // trimmed. The following call switches to prefer on the same body, where only must disappear and
  // order take its place.
  json routed = {{"provider", "not an object"}};
  openrouter_provider_routing(routed, config::OpenRouterRoutePreference{" only ", "  groq "});
  EXPECT_EQ(routed["provider"], (json{{"only", {"groq"}}, {"allow_fallbacks", false}}));
  openrouter_provider_routing(routed, config::OpenRouterRoutePreference{"prefer", "groq"});
  EXPECT_EQ(routed["provider"], (json{{"order", {"groq"}}, {"allow_fallbacks", true}}));
  // A mode in the wrong case or a blank name sets no routing, yet the body still ends up with an
  // empty provider object.
  json untouched = json::object();
  openrouter_provider_routing(untouched, config::OpenRouterRoutePreference{"Only", "groq"});
  EXPECT_EQ(untouched, (json{{"provider", json::object()}}));
  openrouter_provider_routing(untouched, config::OpenRouterRoutePreference{"only", " "});
  EXPECT_EQ(untouched, (json{{"provider", json::object()}}));
}

TEST(ThinkingAndMiniMax, BodyEdits) {
  // max_tokens moves to max_completion_tokens with its value, and temperature 3 is cut to the
  // upper bound 2.0. The reasoning_content key survives this call and goes with disable_thinking
  // below.
  json body = {{"max_tokens", 4096}, {"temperature", 3}, {"reasoning_content", "x"}};
  apply_minimax_request_params(body, " MiniMax-M3 ");
  EXPECT_EQ(body, (json{{"max_completion_tokens", 4096},
                        {"temperature", 2.0},
                        {"thinking", {{"type", "disabled"}}},
                        {"reasoning_content", "x"}}));
  disable_thinking(body);
  EXPECT_FALSE(body.contains("reasoning_content"));
  // The lower bound is 0.0, so -1 becomes 0.0. This model name gets no thinking key, unlike
  // MiniMax-M3 above.
  json cold = {{"temperature", -1}};
  apply_minimax_request_params(cold, "abab");
  EXPECT_EQ(cold, (json{{"temperature", 0.0}}));
}

TEST(GeminiSettings, FollowTheModelFamily) {
  EXPECT_EQ(gemini_thinking_config("Gemini-3-Pro-Preview"), (json{{"includeThoughts", false}, {"thinkingLevel", "LOW"}}));
  EXPECT_EQ(gemini_temperature_for_model("Gemini-3-Pro-Preview", 0.1), 1.0);
  // The result is a floor and not a cap: for the flash model 4096 rises to 8192, while 9000 stays
  // 9000. The pro model's floor is 32768.
  EXPECT_EQ(gemini_min_output_tokens("Gemini-3-Pro-Preview", 4096), 32768u);
  EXPECT_EQ(gemini_thinking_config("gemini-3-flash"), (json{{"includeThoughts", false}, {"thinkingLevel", "MINIMAL"}}));
  EXPECT_EQ(gemini_min_output_tokens("gemini-3-flash", 4096), 8192u);
  EXPECT_EQ(gemini_min_output_tokens("gemini-3-flash", 9000), 9000u);
  // The two 2.5 models differ: flash gets a thinking budget of 0, pro gets no budget key at all.
  // Neither carries the thinkingLevel of the 3 family.
  EXPECT_EQ(gemini_thinking_config("gemini-2.5-pro"), (json{{"includeThoughts", false}}));
  EXPECT_EQ(gemini_thinking_config("gemini-2.5-flash"), (json{{"includeThoughts", false}, {"thinkingBudget", 0}}));
  EXPECT_EQ(gemini_temperature_for_model("gemini-2.5-flash", 0.1), 0.1);
}

TEST(EndpointUrls, ChatCompletionsResponsesAndBases) {
  // Trailing slashes go before the path is added, so a full URL is recognised and not extended
  // twice. From "//" nothing but the path remains.
  EXPECT_EQ(chat_completions_url("https://h/v1//"), "https://h/v1/chat/completions");
  EXPECT_EQ(chat_completions_url("https://h/v1/chat/completions/"), "https://h/v1/chat/completions");
  EXPECT_EQ(chat_completions_url("//"), "/chat/completions");
  EXPECT_EQ(responses_url("https://h/v1//"), "https://h/v1/responses");
  EXPECT_EQ(responses_url("https://h/v1/responses/"), "https://h/v1/responses");
  // A chat completions URL is turned into its sibling: the old path is taken off before /responses
  // is added.
  EXPECT_EQ(responses_url("https://h/v1/chat/completions"), "https://h/v1/responses");
  EXPECT_EQ(responses_url(""), "/responses");
  EXPECT_EQ(normalize_api_base_url(" https://h/api/v1/chat/completions/ "), "https://h/api/v1");
  EXPECT_EQ(normalize_api_base_url("/chat/completions"), "");
  // One suffix is removed per call, so a doubled path keeps its first half.
  EXPECT_EQ(normalize_api_base_url("https://h/chat/completions/chat/completions"), "https://h/chat/completions");
}

TEST(CompatibleEndpoints, TheArkPlansAndStepFunAreKnownByTheirExactBase) {
  EXPECT_EQ(infer_compatible_provider_kind("https://ark.cn-beijing.volces.com/api/coding/v3/chat/completions"),
            "ark_coding");
  EXPECT_EQ(infer_compatible_provider_kind("https://ark.cn-beijing.volces.com/api/plan/v3/"), "ark_coding");
  // The match is case-sensitive even in the scheme, so HTTPS falls through to the general kind.
  EXPECT_EQ(infer_compatible_provider_kind("HTTPS://ark.cn-beijing.volces.com/api/coding/v3"), "openai_compatible");
  EXPECT_EQ(infer_compatible_provider_kind("https://api.stepfun.com/v1"), "stepfun");
  EXPECT_EQ(infer_compatible_provider_kind(""), "openai_compatible");
  // Starts as a null json, which nlohmann turns into an object once a key is written. For this
  // base the requested high is overridden with minimal.
  json ark;
  compatible_reasoning_effort(ark, "https://ark.cn-beijing.volces.com/api/plan/v3", "high");
  EXPECT_EQ(ark["reasoning_effort"], "minimal");
  json other = json::object();
  // An empty effort must not add a key, while low for the same endpoint is passed on unchanged.
  compatible_reasoning_effort(other, "https://x/v1", std::string());
  EXPECT_TRUE(other.empty());
  compatible_reasoning_effort(other, "https://x/v1", "low");
  EXPECT_EQ(other["reasoning_effort"], "low");
}

}  // namespace
}  // namespace orvane::ai
