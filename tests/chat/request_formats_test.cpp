// The request formats the chat shares with the agent and the assistant test:
// each body byte for byte as the service receives it, the endpoint of each
// wire, and the answer and usage readers of each provider family.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "chat/wire/ai_chat_bodies.h"
#include "chat/wire/answer_readers.h"
#include "chat/wire/endpoint_url.h"
#include "chat/wire/model_request_params.h"

namespace orvane::chat {
namespace {

using nlohmann::json;

// The builders place this string in the body unchanged, either bare in a data field or after a
// data URL prefix, depending on the format.
const std::optional<std::string> kImage = "QUJD";
const std::optional<std::string> kNoImage = std::nullopt;

// Chat Completions messages of system "S" and user "U" as plain strings.
#define PLAIN_MESSAGES R"("messages":[{"content":"S","role":"system"},{"content":"U","role":"user"}])"

// The body is already built when the table is set up; `golden` is its exact serialised text, not
// just an equal JSON value.
struct BodyCase {
  const char* name;
  json body;
  const char* golden;
};

// Fixes the prompts, temperature 0.7 and limit 4096, so a row states only what its rule depends
// on. Provider comes before model here, but the builder takes them the other way round.
json openai_family(std::string_view provider, std::string_view model, const std::optional<std::string>& image,
                   std::optional<std::string> tier = std::nullopt,
                   std::optional<config::OpenRouterRoutePreference> route = std::nullopt) {
  return build_ai_chat_openai_body("S", "U", image, 0.7, 4096, model, provider, tier, route);
}

// The JSON type sorts object keys, so the goldens list them alphabetically, whatever order the
// builder sets them in. The name of the token limit differs by provider: max_tokens,
// max_output_tokens, max_completion_tokens, or Gemini's maxOutputTokens.
TEST(AiChatBodies, AreBuiltByteForByte) {
  // All rows ask for 0.7 and 4096, so any other number comes from a model rule: Gemini 3 Pro gets
  // 1.0 and 32768, Kimi K2.6 gets 0.6, and the OpenAI reasoning model has no temperature at all.
  // DeepSeek's body stays plain text although an image is given. The tier " fast " is trimmed and
  // sent for volcengine but left out for openai. OpenRouter's ":nitro" tag stays in the model name
  // without hiding the model from its reasoning rule. Rules hang on the provider too: kimi-k2.6
  // under a user-defined provider keeps 0.7.
  const BodyCase cases[] = {
      {"anthropic, an empty image is none",
       build_ai_chat_anthropic_body("S", "U", std::string(), 0.7, 4096, "claude-sonnet-4-6"),
       R"({"max_tokens":4096,"messages":[{"content":"U","role":"user"}],"model":"claude-sonnet-4-6","system":"S",)"
       R"("temperature":0.7})"},
      {"anthropic with a screenshot", build_ai_chat_anthropic_body("S", "U", kImage, 0.7, 4096, "claude-sonnet-4-6"),
       R"({"max_tokens":4096,"messages":[{"content":[{"text":"U","type":"text"},{"source":{"data":"QUJD",)"
       R"("media_type":"image/jpeg","type":"base64"},"type":"image"}],"role":"user"}],"model":"claude-sonnet-4-6",)"
       R"("system":"S","temperature":0.7})"},
      {"gemini 3 pro with a screenshot", build_ai_chat_gemini_body("S", "U", kImage, 0.7, 4096, "gemini-3-pro-preview"),
       R"({"contents":[{"parts":[{"text":"U"},{"inlineData":{"data":"QUJD","mimeType":"image/jpeg"}}],"role":"user"}],)"
       R"("generationConfig":{"maxOutputTokens":32768,"temperature":1.0,"thinkingConfig":{"includeThoughts":false,)"
       R"("thinkingLevel":"LOW"}},"systemInstruction":{"parts":[{"text":"S"}]}})"},
      {"gemini 2.0", build_ai_chat_gemini_body("S", "U", kNoImage, 0.7, 4096, "gemini-2.0-flash"),
       R"({"contents":[{"parts":[{"text":"U"}],"role":"user"}],"generationConfig":{"maxOutputTokens":4096,)"
       R"("temperature":0.7,"thinkingConfig":{"includeThoughts":false,"thinkingBudget":0}},)"
       R"("systemInstruction":{"parts":[{"text":"S"}]}})"},
      {"openai reasoning model with a screenshot", openai_family("openai", "gpt-5.2", kImage),
       R"({"input":[{"content":[{"text":"U","type":"input_text"},{"detail":"auto",)"
       R"("image_url":"data:image/jpeg;base64,QUJD","type":"input_image"}],"role":"user","type":"message"}],)"
       R"("instructions":"S","max_output_tokens":4096,"model":"gpt-5.2","reasoning":{"effort":"none"},"store":false,)"
       R"("text":{"verbosity":"low"}})"},
      {"openai other model: a tier is not applied", openai_family("openai", "gpt-4o", kNoImage, "fast"),
       R"({"input":[{"content":[{"text":"U","type":"input_text"}],"role":"user","type":"message"}],)"
       R"("instructions":"S","max_output_tokens":4096,"model":"gpt-4o","store":false,"temperature":0.7})"},
      {"kimi k2.6 overrides the temperature", openai_family("kimi", "kimi-k2.6", kNoImage),
       R"({"max_tokens":4096,)" PLAIN_MESSAGES R"(,"model":"kimi-k2.6","temperature":0.6,"thinking":{"type":"disabled"}})"},
      {"deepseek drops the screenshot", openai_family("deepseek", "deepseek-chat", kImage),
       R"({"max_tokens":4096,)" PLAIN_MESSAGES
       R"(,"model":"deepseek-chat","temperature":0.7,"thinking":{"type":"disabled"}})"},
      {"openrouter with a variant tag and a route",
       openai_family("openrouter", "x-ai/grok-4.5:nitro", kImage, std::nullopt,
                     config::OpenRouterRoutePreference{"only", "groq"}),
       R"({"max_tokens":4096,"messages":[{"content":"S","role":"system"},{"content":[{"text":"U","type":"text"},)"
       R"({"image_url":{"url":"data:image/jpeg;base64,QUJD"},"type":"image_url"}],"role":"user"}],)"
       R"("model":"x-ai/grok-4.5:nitro","provider":{"allow_fallbacks":false,"only":["groq"]},)"
       R"("reasoning":{"effort":"low","exclude":true},"temperature":0.7})"},
      {"volcengine with the fast tier", openai_family("volcengine", "doubao-seed-2", kNoImage, " fast "),
       R"({"max_output_tokens":4096,)" PLAIN_MESSAGES
       R"(,"model":"doubao-seed-2","reasoning_effort":"minimal","service_tier":"fast","temperature":0.7})"},
      {"minimax m3", openai_family("minimax", "MiniMax-M3", kNoImage),
       R"({"max_completion_tokens":4096,)" PLAIN_MESSAGES
       R"(,"model":"MiniMax-M3","temperature":0.7,"thinking":{"type":"disabled"}})"},
      {"a user-defined provider gets no rule", openai_family("custom_provider_1", "kimi-k2.6", kNoImage, "fast"),
       R"({"max_tokens":4096,)" PLAIN_MESSAGES R"(,"model":"kimi-k2.6","temperature":0.7})"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.body.dump(), c.golden) << c.name;
}

// The parameters are applied to a body that may already have fields, so the rows cover adding,
// changing and removing them, as well as leaving the body alone.
TEST(ModelRequestParams, FollowTheProviderAndModelExactly) {
  struct Case {
    const char* provider;
    const char* model;
    json body;
    json expected;
  };
  // Matching differs by provider. For xai the model is trimmed and its case ignored, so " Grok-4.5
  // " matches, but "Kimi-K2.6" and "Qwen3-max" miss their lower-case rules, and so does the
  // provider "OpenRouter". Minimax limits the temperature to 0 to 2: 2.5 becomes 2.0 and -1
  // becomes 0.0. DeepSeek loses a top-level reasoning_content and gains the disabled thinking
  // setting. Fields that no rule touches, such as max_tokens for ark_coding, stay as they were.
  const Case cases[] = {
      {"xai", " Grok-4.5 ", json::object(), {{"reasoning_effort", "low"}}},
      {"xai", "grok-4", json::object(), json::object()},
      {"kimi", "Kimi-K2.6", {{"temperature", 0.7}}, {{"temperature", 0.7}}},
      {"qwen", "qwen3-max", json::object(), {{"enable_thinking", false}}},
      {"qwen", "Qwen3-max", json::object(), json::object()},
      {"lm_studio", "m", json::object(), {{"think", false}}},
      {"mimo_token_plan", "m", json::object(), {{"thinking", {{"type", "disabled"}}}}},
      {"minimax", "m", {{"temperature", 2.5}}, {{"temperature", 2.0}}},
      {"minimax_token_plan", "m", {{"temperature", -1}}, {{"temperature", 0.0}}},
      {"deepseek", "m", {{"reasoning_content", "x"}}, {{"thinking", {{"type", "disabled"}}}}},
      {"volcengine", "m", json::object(), {{"reasoning_effort", "minimal"}}},
      {"ark_coding", "m", {{"max_tokens", 1}}, {{"max_tokens", 1}, {"reasoning_effort", "minimal"}}},
      {"openrouter", "openai/gpt-5", json::object(), {{"model", "openai/gpt-5"}, {"reasoning", {{"effort", "none"}}}}},
      {"OpenRouter", "m", json::object(), json::object()},
  };
  for (const auto& c : cases) {
    // The parameters are written into the body itself, so each row works on a copy of its constant
    // input.
    json body = c.body;
    // Only the exact lower-case id gets a model in its body, which is why that row expects one
    // back and the "OpenRouter" row stays empty.
    if (std::string_view(c.provider) == "openrouter") body["model"] = c.model;
    apply_model_request_params(body, c.provider, c.model);
    EXPECT_EQ(body, c.expected) << c.provider << " " << c.model;
  }
  // Neither call may add a field: the tier name is case-sensitive, so "Fast" is not "fast", and
  // openai takes no tier even when it is spelled right.
  json tiered = json::object();
  apply_service_tier(tiered, "volcengine", "Fast");
  apply_service_tier(tiered, "openai", "fast");
  EXPECT_EQ(tiered, json::object());
}

// A base may be given bare, with trailing slashes or with the full path already on it, and all of
// these must lead to one address without a doubled path.
TEST(LlmEndpointUrl, JoinsTheWirePathOnce) {
  // The key is optional and shows up in the address only for gemini; the claude row passes "k" and
  // its URL doesn't contain it.
  struct Case {
    const char* base;
    const char* provider;
    const char* model;
    std::optional<std::string> key;
    const char* url;
  };
  // Trailing slashes go first, then the path is added if it is not there: "/v1//" becomes "/v1"
  // and then "/v1/chat/completions". For openai a chat path is replaced by "/responses". Ollama
  // also gains a missing "/v1". A blank base falls back to the service's own host for
  // orvane_member, while a user-defined provider gets just the path. A member address that already
  // ends in a completions path, such as the total-recall one, is kept. Gemini without a key still
  // ends in "?key=".
  const Case cases[] = {
      {"https://api.deepseek.com/v1//", "deepseek", "m", {}, "https://api.deepseek.com/v1/chat/completions"},
      {"https://h/v1/chat/completions/", "deepseek", "m", {}, "https://h/v1/chat/completions"},
      {"", "custom_provider_a", "m", {}, "/chat/completions"},
      {"https://h/v1/chat/completions", "openai", "m", {}, "https://h/v1/responses"},
      {"https://h/v1/responses//", "openai", "m", {}, "https://h/v1/responses"},
      {"https://h/v1", "openai", "m", {}, "https://h/v1/responses"},
      {"https://h/v1/", "claude", "m", "k", "https://h/v1/messages"},
      {"https://h/v1beta", "gemini", "gemini-2.0-flash", {}, "https://h/v1beta/models/gemini-2.0-flash:generateContent?key="},
      // Model and key are escaped: neither can change the path or add a parameter.
      {"https://h/v1beta/", "gemini", "../x?y", "k&alt=sse",
       "https://h/v1beta/models/..%2Fx%3Fy:generateContent?key=k%26alt%3Dsse"},
      {"http://localhost:11434", "ollama", "m", {}, "http://localhost:11434/v1/chat/completions"},
      {"http://localhost:11434/v1/", "ollama", "m", {}, "http://localhost:11434/v1/chat/completions"},
      {"http://localhost:11434/v1/chat/completions", "ollama", "m", {}, "http://localhost:11434/v1/chat/completions"},
      {" ", "orvane_member", "m", {}, "https://api.orvane.app/v1/member/agent/completions"},
      {"https://m.example/", "orvane_member", "m", {}, "https://m.example/v1/member/agent/completions"},
      {"https://m.example/v1/member/agent/total-recall/completions/", "orvane_member", "m", {},
       "https://m.example/v1/member/agent/total-recall/completions"},
      {"https://api.minimaxi.com/v1", "minimax_token_plan", "m", {}, "https://api.minimaxi.com/v1/chat/completions"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(llm_endpoint_url(c.base, c.provider, c.model, c.key), c.url) << c.base << " " << c.provider;
}

TEST(AnswerReaders, ReadTheTextWhereEachFormatPutsIt) {
  // An empty optional means that no text was found, which is not the same as an answer whose text
  // is empty.
  struct Case {
    const char* provider;
    const char* response;
    std::optional<std::string> text;
  };
  // OpenAI's output_text is trimmed and used if anything is left, so "  hi  " gives "hi". When it
  // is blank, the text parts of the output messages are joined untrimmed: " a" and "b " give " ab
  // ", with the reasoning item and the refusal skipped. If the joined text is blank as well, there
  // is no answer. Claude and the chat format do return an empty string. The provider decides where
  // to look, so a chat-shaped reply under claude yields nothing.
  const Case cases[] = {
      {"openai", R"({"output_text":"  hi  "})", "hi"},
      {"openai",
       R"({"output_text":"  ","output":[{"type":"reasoning"},{"type":"message","content":[{"type":"output_text","text":" a"},)"
       R"({"type":"refusal","refusal":"no"},{"type":"output_text","text":"b "}]}]})",
       " ab "},
      {"openai", R"({"output_text":" ","output":[{"type":"message","content":[{"type":"output_text","text":" "}]}]})",
       std::nullopt},
      {"openai", R"({"output":{"type":"message"}})", std::nullopt},
      {"claude", R"({"content":[{"type":"text","text":""}]})", ""},
      {"claude", R"({"content":[{"type":"tool_use"}]})", std::nullopt},
      {"gemini", R"({"candidates":[{"content":{"parts":[{"text":" x "}]}}]})", " x "},
      {"deepseek", R"({"choices":[{"message":{"content":null}}]})", std::nullopt},
      {"custom_provider_a", R"({"choices":[{"message":{"content":""}}]})", ""},
      {"claude", R"({"choices":[{"message":{"content":"chat form"}}]})", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(extract_response_text(json::parse(c.response), c.provider), c.text) << c.response;
}

// A count that can't be used is left empty rather than turned into zero, so an unknown count is
// not mistaken for no tokens.
TEST(AnswerReaders, CountOnlyNonNegativeIntegers) {
  struct Case {
    const char* provider;
    const char* response;
    // The values stand in the order input, output, total.
    AiChatUsage usage;
  };
  // Claude sends no total, so it is added up, 10 + 2 = 12, but only when both parts are known. A
  // fraction such as 3.0, a negative number and a number in quotes are all refused. 4294967296 is
  // one more than 32 unsigned bits can hold, so that total is dropped while the 3 and 1 beside it
  // stay. Field names belong to the provider: kimi's reader doesn't accept input_tokens.
  const Case cases[] = {
      {"openai", R"({"usage":{"input_tokens":10,"output_tokens":2,"total_tokens":12}})", {10, 2, 12}},
      {"claude", R"({"usage":{"input_tokens":10,"output_tokens":2}})", {10, 2, 12}},
      {"claude", R"({"usage":{"output_tokens":12}})", {std::nullopt, 12, std::nullopt}},
      {"gemini", R"({"usageMetadata":{"promptTokenCount":5,"candidatesTokenCount":1,"totalTokenCount":6}})", {5, 1, 6}},
      {"kimi", R"({"usage":{"prompt_tokens":3.0,"completion_tokens":-1,"total_tokens":"4"}})", {}},
      {"kimi", R"({"usage":{"prompt_tokens":3,"completion_tokens":1,"total_tokens":4294967296}})", {3, 1, std::nullopt}},
      {"kimi", R"({"usage":{"input_tokens":3}})", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(extract_usage_tokens(json::parse(c.response), c.provider), c.usage) << c.response;

  // Two fields can give the tokens read from the cache. The direct one wins, so 7 is taken and not
  // 9; the second value counts tokens written to the cache.
  EXPECT_EQ(chat_cache_usage_tokens(json::parse(
                R"({"usage":{"cache_read_input_tokens":7,"prompt_tokens_details":{"cached_tokens":9},"cache_creation_input_tokens":2}})")),
            (ChatCacheUsage{7, 2}));
  // An invalid direct value doesn't end the search: -7 is refused and the nested 9 is used.
  EXPECT_EQ(chat_cache_usage_tokens(json::parse(
                R"({"usage":{"cache_read_input_tokens":-7,"prompt_tokens_details":{"cached_tokens":9}}})")),
            (ChatCacheUsage{9, std::nullopt}));
  // A response that is not an object gives empty counts instead of an error.
  EXPECT_EQ(chat_cache_usage_tokens(json::parse("[]")), ChatCacheUsage{});
}

}  // namespace
}  // namespace orvane::chat
