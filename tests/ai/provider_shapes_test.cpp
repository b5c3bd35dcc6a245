// Where providers differ from the standard call: their model switches, the
// address they build, the maker's signed requests and envelopes, the member
// organiser's own failures, MiniMax's business errors, and the refusals of
// each answer family that keep the dictated text.
#include <gmock/gmock.h>

#include "log/log.h"
#include "net/http_client_set.h"
#include "provider_fixture.h"
#include "support/proxy_servers.h"
#include "provider_kind.h"

namespace orvane::ai {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using provider_test::kSpoken;
using test::FakeLanguageModelServer;
using test::HttpReply;
using test::LmWire;

using ProviderShape = provider_test::ProviderFixture;

// Each maker has its own switch for turning reasoning off, and its own way of matching model ids.
// For Kimi, a prefix and suffix around kimi-k2.5 still match but a capital K does not, while
// OpenRouter accepts X-AI in capitals. The wrong match would send a member the model may not
// expect, or leave reasoning on.
TEST_F(ProviderShape, ModelSwitchesFollowTheModelIdExactly) {
  struct Case {
    Kind kind;
    const char* model;
    const char* member;
    // JSON null marks absence here, so a body that sent the member with a null value would fail
    // the contains() check.
    json expected;  // null: the member is absent
  };
  const Case cases[] = {
      {kind_of("kimi"), "moonshot/kimi-k2.5-preview", "thinking", {{"type", "disabled"}}},
      {kind_of("kimi"), "kimi-K2.5", "thinking", nullptr},
      {kind_of("kimi"), "kimi-K2.5", "temperature", 0.10000000149011612},
      {kind_of("qwen"), "qwen-plus", "enable_thinking", nullptr},
      {kind_of("qwen"), "Qwen3-max", "enable_thinking", nullptr},
      {kind_of("openrouter"), "X-AI/grok-4.5", "reasoning", {{"effort", "none"}}},
      {kind_of("openrouter"), "google/gemini-3.5-flash", "reasoning", {{"effort", "minimal"}, {"exclude", true}}},
      {kind_of("minimax"), "MiniMax-M3.1", "thinking", nullptr},
      {kind_of("deepseek"), "deepseek-reasoner", "thinking", {{"type", "disabled"}}},
  };
  // One scripted answer serves all the calls in the loop. The outcome is ignored, as the test
  // concerns the body that was sent.
  server.answer_tool_call(LmWire::chat_completions, "好");
  for (const Case& c : cases) {
    (void)call(request(c.kind, c.model));
    const json body = json::parse(server.requests().back().body);
    if (c.expected.is_null()) {
      EXPECT_FALSE(body.contains(c.member)) << c.model << " " << c.member;
    } else {
      // For Kimi's temperature the expected 0.10000000149011612 is the float 0.1 widened to
      // double, unrounded.
      EXPECT_EQ(body[c.member], c.expected) << c.model << " " << c.member;
    }
  }
}

TEST_F(ProviderShape, TemperatureGoesOutWidenedClampedOrRounded) {
  struct Case {
    Kind kind;
    float temperature;
    // Compared as text because a parsed comparison would treat 2 and 2.0 as equal. The closing
    // comma makes sure no further digits follow.
    const char* sent;  // as written in the body
  };
  const Case cases[] = {
      {kind_of("zhipu"), 0.1f, R"("temperature":0.1,)"},
      {kind_of("zhipu"), 0.15f, R"("temperature":0.2,)"},
      {kind_of("zhipu"), 0.25f, R"("temperature":0.2,)"},
      {kind_of("zhipu"), 0.75f, R"("temperature":0.8,)"},
      {kind_of("minimax"), 3.5f, R"("temperature":2.0,)"},
      {kind_of("minimax"), -1.0f, R"("temperature":0.0,)"},
      {kind_of("deepseek"), 3.5f, R"("temperature":3.5,)"},
  };
  server.answer_tool_call(LmWire::chat_completions, "好");
  for (const Case& c : cases) {
    CorrectionRequest sent = request(c.kind, "m");
    sent.temperature = c.temperature;
    (void)call(sent);
    EXPECT_THAT(server.requests().back().body, ::testing::HasSubstr(c.sent)) << c.temperature;
  }
}

TEST_F(ProviderShape, AzureNeedsKeyThenEndpointAndEscapesWhatItPutsInTheAddress) {
  // The model has a space and a question mark, and the version below has an ampersand and an
  // equals sign. Unescaped, the question mark would start the query early and the ampersand would
  // add a parameter. The base's two trailing slashes must disappear as well.
  CorrectionRequest azure = request(kind_of("azure_openai"), "my model?x", server.root_url() + "//");
  azure.api_version = "2025-01-01 preview&x=1";
  // The route is registered with the decoded path, whereas the target checked below is the raw
  // one. The empty object is no usable answer, but the request is recorded all the same.
  server.http().on("POST", "/openai/deployments/my model?x/chat/completions", HttpReply::json("{}"));
  (void)call(azure);
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].target,
            "/openai/deployments/my%20model%3Fx/chat/completions?api-version=2025-01-01%20preview%26x%3D1");

  // First the endpoint alone is missing, then the key too. The second message names the key
  // although the endpoint is still absent, which shows that the key is checked first.
  azure.endpoint.reset();
  EXPECT_EQ(call(azure).error().message, "Missing Azure OpenAI Endpoint");
  azure.api_key.reset();
  EXPECT_EQ(call(azure).error().message, "Missing Azure OpenAI API Key");
  // Still the one request from the first call: both refusals happened before anything was sent.
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(ProviderShape, MissingKeysFailBeforeAnyTrafficWhereAKeyIsRequired) {
  for (const auto kind : {kind_of("openrouter"), kind_of("kimi"), kind_of("mimo"),
                          kind_of("qwen"), kind_of("zhipu"), kind_of("claude"),
                          kind_of("gemini"), kind_of("minimax"), kind_of("deepseek"),
                          kind_of("orvane")}) {
    CorrectionRequest keyless = request(kind, "m");
    keyless.api_key.reset();
    // MatchesRegex has to match the whole message, so each provider names itself between "Missing"
    // and "API Key" and adds nothing after it.
    EXPECT_THAT(call(keyless).error().message, ::testing::MatchesRegex("Missing .* API Key"));
  }
  // Local servers and the OpenAI-compatible kind go without a key.
  server.answer_tool_call(LmWire::chat_completions, "好");
  for (const auto kind : {kind_of("siliconflow"), kind_of("openai_compatible"),
                          kind_of("lm_studio")}) {
    CorrectionRequest keyless = request(kind, "m");
    keyless.api_key.reset();
    EXPECT_TRUE(call(keyless).has_value());
    // Without a key the header is left out altogether, not sent as "Bearer" with nothing behind
    // it.
    EXPECT_EQ(server.requests().back().header("Authorization"), "");
  }
  // The three requests are those of the keyless kinds just above, so none of the refused calls
  // reached the server.
  EXPECT_EQ(server.requests().size(), 3u);
}

TEST_F(ProviderShape, MakersServiceRefusesAWrongSignatureAndNothingIsSentWithoutAKey) {
  // The server now expects a different key from the one the fixture signs with, so the request
  // arrives and is refused by the service itself.
  server.require_signature("ffffffffffffffffffffffffffffffff");
  server.answer_tool_call(LmWire::orvane_chat, "好");
  EXPECT_EQ(call(request(kind_of("orvane"), "orvane")).error().message, "签名校验失败");

  // Replaces the account service with one that has an empty signing key for the rest of this
  // scope. The next call must stop before sending, which the final count of one request confirms.
  account::ScopedAccountServiceOverride unsigned_build{{server.root_url(), ""}};
  EXPECT_EQ(call(request(kind_of("orvane"), "orvane")).error().message,
            "Orvane request signing is not configured in this build");
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(ProviderShape, MakersEnvelopeCodeDecidesBeforeTheAnswer) {
  // Starts from a complete, usable answer and then changes the envelope around it, so a failure
  // can come only from the code and not from a broken answer.
  json envelope = json::parse(FakeLanguageModelServer::tool_call_body(LmWire::orvane_chat, "好"));
  envelope["code"] = 401004;
  server.reply(LmWire::orvane_chat, HttpReply::json(envelope.dump()));
  envelope["code"] = 500;
  // Without a message in the envelope the error falls back to a fixed text. The code 401004 queued
  // before it is reported in the client's own words.
  envelope.erase("message");
  server.reply(LmWire::orvane_chat, HttpReply::json(envelope.dump()));
  // Plain content inside "data", a usable answer without the tool.
  server.answer_text(LmWire::orvane_chat, "  好的。 ");
  // The three replies are consumed in the order they were queued: the bad key, the failure without
  // a message, then the plain answer.
  EXPECT_EQ(call(request(kind_of("orvane"), "orvane")).error().message, "API Key 无效");
  EXPECT_EQ(call(request(kind_of("orvane"), "orvane")).error().message, "Unknown error");
  const auto plain = call(request(kind_of("orvane"), "orvane"));
  ASSERT_TRUE(plain.has_value()) << plain.error().message;
  // Plain content is accepted in place of a tool call, with the surrounding spaces trimmed.
  EXPECT_EQ(plain->text, "好的。");
  EXPECT_EQ(plain->usage, (TokenUsage{120, 12, 132}));
}

TEST_F(ProviderShape, MiniMaxBusinessErrorsAndSensitiveOutput) {
  json reply = json::parse(FakeLanguageModelServer::tool_call_body(LmWire::chat_completions, "好"));
  // The tool call stays intact beside the error, so reading the answer before base_resp would
  // wrongly return the text.
  reply["base_resp"] = {{"status_code", 1004}, {"status_msg", "鉴权失败"}};
  server.reply(LmWire::chat_completions, HttpReply::json(reply.dump()));
  // Status code 0 means success, so the second reply passes that check and fails on the
  // sensitive-output flag instead.
  reply["base_resp"] = {{"status_code", 0}};
  reply["output_sensitive"] = true;
  server.reply(LmWire::chat_completions, HttpReply::json(reply.dump()));
  EXPECT_EQ(call(request(kind_of("minimax"), "MiniMax-M3")).error().message,
            "MiniMax API error (code 1004): 鉴权失败");
  // The token-plan kind is used here to show that it applies the same checks as minimax.
  EXPECT_EQ(call(request(kind_of("minimax_token_plan"), "MiniMax-M3")).error().message,
            "MiniMax content filtered (output_sensitive)");
  // DeepSeek reads the same reply as any other.
  EXPECT_EQ(call(request(kind_of("deepseek"), "deepseek-v4-flash"))->text, "好");
}

TEST_F(ProviderShape, RefusalsOfEveryAnswerFamilyKeepTheDictatedText) {
  // The endpoint is a pointer to member because each row builds a server of its own, and the
  // address form differs by family: Gemini, for example, needs its own base.
  struct Case {
    Kind kind;
    LmWire wire;
    std::string (FakeLanguageModelServer::*endpoint)() const;
  };
  const Case cases[] = {{kind_of("claude"), LmWire::anthropic_messages, &FakeLanguageModelServer::base_url},
                        {kind_of("gemini"), LmWire::gemini, &FakeLanguageModelServer::gemini_base_url},
                        {kind_of("ollama"), LmWire::ollama_chat, &FakeLanguageModelServer::root_url},
                        {kind_of("orvane"), LmWire::orvane_chat, &FakeLanguageModelServer::root_url},
                        {kind_of("zhipu"), LmWire::chat_completions, &FakeLanguageModelServer::base_url}};
  for (const Case& c : cases) {
    // A fresh server for each row keeps the request count below at one. Its argument is the model
    // that the rows request.
    FakeLanguageModelServer refusing("gemini-3.5-flash");
    // Sends the maker's service to this row's server with the key the fixture uses. Without it the
    // orvane row would go to the fixture's server instead of the refusing one. It ends with the
    // loop body.
    account::ScopedAccountServiceOverride account_here{{refusing.root_url(), std::string(provider_test::kSigningKey)}};
    refusing.answer_filtered(c.wire);
    const auto outcome = recover(request(c.kind, "gemini-3.5-flash", (refusing.*c.endpoint)()));
    ASSERT_TRUE(outcome.has_value()) << outcome.error().message;
    // A filtered answer is not an error for the caller: recover() hands back what was dictated.
    // The count below shows that the refusal is not retried.
    EXPECT_EQ(outcome->text, kSpoken);
    EXPECT_EQ(refusing.requests().size(), 1u);
  }
}

TEST_F(ProviderShape, OllamaCountsItsOwnTokensFirst) {
  json reply = json::parse(FakeLanguageModelServer::text_body(LmWire::ollama_chat, "好"));
  // Both native counts are zero, so the figures come from the usage object: 7 + 3 = 10.
  reply["prompt_eval_count"] = 0;
  reply["eval_count"] = 0;
  reply["usage"] = {{"prompt_tokens", 7}, {"completion_tokens", 3}};
  server.reply(LmWire::ollama_chat, HttpReply::json(reply.dump()));
  const auto outcome = call(request(kind_of("ollama"), "llama3.2", server.root_url() + "/api/chat/"));
  ASSERT_TRUE(outcome.has_value()) << outcome.error().message;
  EXPECT_EQ(outcome->usage, (TokenUsage{7, 3, 10}));
  // The endpoint already had the path and a trailing slash; the request goes to the path once,
  // without the slash.
  EXPECT_EQ(server.requests()[0].target, "/api/chat");
}

TEST_F(ProviderShape, MemberOrganiserFailsInItsOwnWords) {
  // Built from bare fields and not through the fixture's request(), so the request carries no
  // token.
  ProviderRequestFields signed_out{.model = "orvane-flash"};
  const CorrectionRequest no_token = new_correction_request(*kind_of("orvane_member"), signed_out, false);
  EXPECT_EQ(call(no_token).error().message, "请先登录账号后再使用会员语音整理");
  EXPECT_TRUE(server.requests().empty());

  // Three replies for three calls. The 401 is reported in the client's own words, not the
  // service's "expired". A number under "text" counts as a missing field, but an empty string is a
  // valid answer.
  server.reply(LmWire::member_organize, HttpReply::json(R"({"message":"expired"})", 401));
  server.reply(LmWire::member_organize, HttpReply::json(R"({"text":3})"));
  server.reply(LmWire::member_organize, HttpReply::json(R"({"text":"","usage":null})"));
  const CorrectionRequest member = request(kind_of("orvane_member"), "orvane-flash");
  EXPECT_EQ(call(member).error().message, "AUTH_EXPIRED: 登录已过期，请重新登录");
  EXPECT_EQ(call(member).error().message, "Response missing 'text' field");
  const auto empty = call(member);
  ASSERT_TRUE(empty.has_value()) << empty.error().message;
  EXPECT_EQ(empty->text, "");
  // A null usage reads as zero tokens and does not make the answer fail.
  EXPECT_EQ(empty->usage, (TokenUsage{0, 0, 0}));
}

TEST_F(ProviderShape, MemberOrganiserTimeOutRebuildsTheDirectClientAndIsNotRepeated) {
  // The response head is held back beyond the one-second limit set below, so the call ends by
  // timing out.
  server.reply(LmWire::member_organize, FakeLanguageModelServer::slow_head(R"({"text":"好"})", provider_test::kPastTheLimit));
  CorrectionRequest member = request(kind_of("orvane_member"), "orvane-flash");
  member.timeout_secs = 1;
  // Capturing has to start before the call, or the log line checked below would be lost.
  log::Capture capture;
  const auto outcome = recover(member);
  EXPECT_EQ(outcome.error().message, "请求超时，请稍后重试");
  // The client is refreshed for later calls, but this request is not sent again: the service may
  // already be working on it.
  EXPECT_EQ(server.requests().size(), 1u);
  // Matching stops at "refreshed_client=", so the test does not depend on the value logged after
  // it.
  EXPECT_THAT(capture.messages(),
              ::testing::Contains(::testing::StartsWith(
                  "[OrvaneMemberVoiceInput] transport_retry provider=orvane_api proxy_mode=auto "
                  "http_route=auto_direct refreshed_client=")));
}

// Local model servers never go through a manual proxy: it could not reach
// them, and the dictated text would leave the machine.
TEST_F(ProviderShape, LocalServersOnLoopbackAreReachedDirectlyUnderAManualProxy) {
  test::TestProxy proxy({});
  // Asserted, because if the setting were refused the test would run without a proxy and its last
  // check would prove nothing.
  ASSERT_TRUE(net::apply_proxy_settings(
      config::NetworkSettings{"manual", "http://127.0.0.1:" + std::to_string(proxy.port())}));
  server.answer_tool_call(LmWire::ollama_chat, "好");
  server.answer_tool_call(LmWire::chat_completions, "好");
  const auto ollama = recover(request(kind_of("ollama"), "llama3.2", server.root_url()));
  const auto lm_studio = recover(request(kind_of("lm_studio"), "", server.base_url()));
  (void)net::apply_proxy_settings(std::nullopt);
  // The proxy settings are process-wide and were reset just above, ahead of these assertions. An
  // assertion that fails returns at once, and a reset placed after it would leave the manual proxy
  // active for later tests.
  ASSERT_TRUE(ollama.has_value()) << ollama.error().message;
  ASSERT_TRUE(lm_studio.has_value()) << lm_studio.error().message;
  EXPECT_EQ(server.requests().size(), 2u);
  // Together with the two requests counted above, zero connections shows that both calls went
  // straight to the server.
  EXPECT_EQ(proxy.connections(), 0);
}

}  // namespace
}  // namespace orvane::ai
