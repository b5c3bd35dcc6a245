// Error texts of the speech and language-model services as they reach the
// error card, the history, a failure's detail and the log: credentials and
// addresses masked, every word kept.
#include <gtest/gtest.h>

#include "net/error_redaction.h"

namespace orvane::net {
namespace {

struct Redacted {
  const char* name;
  std::string_view in;
  std::string_view out;
};

const Redacted kProviderErrors[] = {
    {"SonioxRefusal", "401 unauthorized: Invalid API key", "401 unauthorized: Invalid API key"},
    {"OpenAiWrongKey",
     R"({"error":{"message":"Incorrect API key provided: sk-proj-AbCdEf1234567890XyZ. You can find your API key at https://platform.openai.com/account/api-keys.","type":"invalid_request_error","param":null,"code":"invalid_api_key"}})",
     R"({"error":{"message":"Incorrect API key provided: [REDACTED] You can find your API key at [URL]","type":"invalid_request_error","param":null,"code":"invalid_api_key"}})"},
    {"AnthropicAuthentication",
     R"({"type":"error","error":{"type":"authentication_error","message":"invalid x-api-key"}})",
     R"({"type":"error","error":{"type":"authentication_error","message":"invalid x-api-key"}})"},
    {"GeminiKeyInvalid",
     R"({"error":{"code":400,"message":"API key not valid. Please pass a valid API key.","status":"INVALID_ARGUMENT","details":[{"reason":"API_KEY_INVALID"}]}})",
     R"({"error":{"code":400,"message":"API key not valid. Please pass a valid API key.","status":"INVALID_ARGUMENT","details":[{"reason":"API_KEY_INVALID"}]}})"},
    {"GeminiKeyInTheRequestUrl",
     "error sending request for url (https://generativelanguage.googleapis.com/v1beta/models/gemini:generateContent?key=AIzaSyDummyGeminiKey0000000000000): operation timed out",
     "error sending request: operation timed out"},
    {"VolcengineUuidKey", "[45000010] load grant: requested grant not found, X-Api-Key: 3f2a9c1e-7b4d-4e8a-9f10-2c3d4e5f6a7b",
     "[45000010] load grant: requested grant not found, X-Api-Key=[REDACTED]"},
    {"VolcengineAccessToken", "WebSocket 连接失败: HTTP 401, access_token=Vx9kQ2mZ7pL4tR8w, appid 123",
     "WebSocket 连接失败: HTTP 401, access_token=[REDACTED], appid 123"},
    {"AliyunInvalidKey",
     R"({"code":"InvalidApiKey","message":"Invalid API-key provided.","request_id":"b0c1a2d3"})",
     R"({"code":"InvalidApiKey","message":"Invalid API-key provided.","request_id":"b0c1a2d3"})"},
    {"AliyunKeyInTheSocketUrl", "阿里云连接失败: wss://dashscope.aliyuncs.com/api-ws/v1/realtime?model=qwen3&api_key=sk-0123456789abcdef0123456789abcdef refused",
     "阿里云连接失败: [URL] refused"},
    {"ElevenLabsDetail", R"({"detail":{"status":"invalid_api_key","message":"Invalid API key: sk_3a4b5c6d7e8f9a0b1c2d"}})",
     R"({"detail":{"status":"invalid_api_key","message":"Invalid API key=[REDACTED]"}})"},
    {"StepFunEchoedBearer", "HTTP 401: Authorization: Bearer st-live-9f8e7d6c5b4a rejected",
     "HTTP 401: Authorization=[REDACTED] rejected"},
    {"CustomServiceJsonField", R"({"api_key": "k-12345678abcdef", "token": "expired"})",
     R"({"api_key": "[REDACTED]", "token": "expired"})"},
    {"ShortKeyInAJsonField", R"({"api_key": "abc123"})", R"({"api_key": "[REDACTED]"})"},
    {"MemberSignedToken", "AUTH_EXPIRED: token eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0NSJ9.c2lnbmF0dXJl rejected",
     "AUTH_EXPIRED: token [REDACTED] rejected"},
    {"SonioxHexKeyInAQuery", "GET /transcribe-websocket?api_key=0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef failed",
     "GET /transcribe-websocket?api_key=[REDACTED] failed"},
    {"XaiKeyAndGroqKey", "Incorrect API key provided: xai-AbCdEf1234567890; gsk_0a1b2c3d4e5f6g7h also refused",
     "Incorrect API key provided: [REDACTED]; [REDACTED] also refused"},
    {"PasswordInAProxyUrl", "proxy connect failed: http://user:hunter22@proxy.local:8080 (407)", "proxy connect failed: [URL] (407)"},
    // The chat's own cases: short values after a credential's name, "key-"
    // tokens, Bearer tokens of six characters, every URL.
    {"ShortValueAfterACredentialName", "api_key: abc123 refused", "api_key=[REDACTED] refused"},
    {"AccessTokenInAnyCase", "Access-Token = 'x1' expired", "Access-Token=[REDACTED]' expired"},
    {"KeyDashToken", "Invalid key: key-a1b2c3d4 (mailgun)", "Invalid key: [REDACTED] (mailgun)"},
    {"SixCharacterBearer", "Bearer abc123 refused", "[REDACTED] refused"},
    {"EveryUrl", "see https://a.example/x and wss://b.example/y?k=1", "see [URL] and [URL]"},
};

class ProviderErrorRedaction : public ::testing::TestWithParam<Redacted> {};

TEST_P(ProviderErrorRedaction, MasksCredentialsAndKeepsTheWords) {
  EXPECT_EQ(redact_provider_error(GetParam().in), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(Bodies, ProviderErrorRedaction, ::testing::ValuesIn(kProviderErrors),
                         [](const auto& info) { return std::string(info.param.name); });

// Where a text names its URLs "***" (the HTTP client's errors), its
// credentials go as in every other text.
TEST(ErrorUrlRedaction, MasksUrlsWithStarsAndCredentialsAsEverywhere) {
  EXPECT_EQ(redact_error_urls("error sending request for url (https://x.example/v1?key=AIzaSy0): "
                              "connect to https://x.example/v1 failed"),
            "error sending request: connect to *** failed");
  EXPECT_EQ(redact_error_urls("API error 401: Incorrect API key provided: sk-live-0123456789, api_key: abc123"),
            "API error 401: Incorrect API key provided: [REDACTED], api_key=[REDACTED]");
}

}  // namespace
}  // namespace orvane::net
