// One failure of a model service reads one way wherever the user meets it:
// the provider test, the chat's banner, the voice assistant's card and
// notification, and the speech error card. Each place gets the failure in
// the form its own road gives it; each shows the class's Chinese text, with
// the provider's words (redacted) only as the detail.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ai/correction_test.h"
#include "dictation/assistant/run_failure.h"
#include "dictation/pipeline/speech_failure_text.h"
#include "net/model_failure.h"

namespace orvane::dictation {
namespace {

struct FailureClass {
  const char* name;
  const char* text;  // the one text of the class
  // The failure as each road gives it: the provider test ("API error" with
  // the refused status, then the body's message), the chat and the voice
  // assistant (their wire's "API error" line with the body), speech.
  const char* provider_test;
  const char* chat_and_assistant;
  const char* speech;
  std::optional<std::string> detail;  // the provider's words, as the test and the chat show them
};

const FailureClass kClasses[] = {
    {"WrongKey", "API Key 无效或已失效，请检查当前模型服务商配置",
     "API error 401: Incorrect API key provided: sk-wr****. You can find your API key at https://platform.openai.com/account/api-keys.",
     R"(API error 401 Unauthorized: {"error":{"message":"Incorrect API key provided: sk-wr****. You can find your API key at https://platform.openai.com/account/api-keys.","code":"invalid_api_key"}})",
     "云端转写失败: 401 unauthorized: Invalid API key",
     "Incorrect API key provided: sk-wr****. You can find your API key at ***"},
    {"Unreachable", "无法连接模型服务，请检查网络、代理或服务地址",
     "error trying to connect: Failed to connect to 127.0.0.1 port 9 after 0 ms: Couldn't connect to server",
     "Agent LLM request failed: error trying to connect: Failed to connect to 127.0.0.1 port 9 after 0 ms: Couldn't connect to server",
     "云端转写失败: error trying to connect: Failed to connect to 127.0.0.1 port 9 after 0 ms: Couldn't connect to server",
     std::nullopt},
    {"TimedOut", "模型服务响应超时，请检查网络后重试", "DeepSeek API timeout after 10s",
     "Chat streaming read failed: operation timed out", "云端转写失败: operation timed out", std::nullopt},
    {"NoAccess", "当前账号无权使用该模型，请检查模型权限、服务开通或账号状态",
     "API error 403: Project does not have access to model gpt-5",
     R"(API error 403 Forbidden: {"error":{"message":"Project does not have access to model gpt-5"}})",
     "云端转写失败: 403 Forbidden: access denied", "Project does not have access to model gpt-5"},
    {"UnknownModel", "当前模型不存在或不可用，请检查模型配置", "API error 404: model m not found (404)",
     R"j(API error 404 Not Found: {"error":{"message":"model m not found (404)"}})j",
     "云端转写失败: model_not_found: whisper-9", "model m not found (404)"},
    {"Throttled", "请求过于频繁，模型服务暂时限流，请稍后重试", "API error 429: Rate limit reached for requests",
     R"(API error 429 Too Many Requests: {"error":{"message":"Rate limit reached for requests"}})",
     "云端转写失败: 429 Too Many Requests", "Rate limit reached for requests"},
    {"ServiceDown", "模型服务暂时不可用，请稍后重试", "API error 502: 服务器内部错误，请稍后重试",
     "API error 503 Service Unavailable: <html>busy</html>", "云端转写失败: Internal server error", std::nullopt},
};

class FailureTexts : public ::testing::TestWithParam<FailureClass> {};

TEST_P(FailureTexts, EveryPlaceShowsTheClassTextWithTheProviderWordsAsDetailOnly) {
  const FailureClass& c = GetParam();
  EXPECT_EQ(ai::correction_test_failure(c.provider_test),
            c.detail ? std::string(c.text) + "\n服务返回: " + *c.detail : std::string(c.text));

  const net::ModelFailure banner = net::classify_model_failure(c.chat_and_assistant);
  EXPECT_EQ(banner.message, c.text);
  EXPECT_EQ(banner.detail, c.detail);

  const AssistantNotice zov = classify_assistant_failure("openai", c.chat_and_assistant);
  EXPECT_EQ(zov, (AssistantNotice{"llm-error", c.text}));

  EXPECT_EQ(speech_failure_text(c.speech), c.text);
}

INSTANTIATE_TEST_SUITE_P(Classes, FailureTexts, ::testing::ValuesIn(kClasses),
                         [](const auto& info) { return std::string(info.param.name); });

// A speech service's own text that no class names stays, redacted: it names
// its service and is already the user's language.
TEST(SpeechFailureText, AnUnclassifiedTextOfTheServiceStaysRedacted) {
  EXPECT_EQ(speech_failure_text("云端转写失败: 火山鉴权失败，请检查密钥配置"), "云端转写失败: 火山鉴权失败，请检查密钥配置");
  EXPECT_EQ(speech_failure_text("云端转写失败: 服务拒绝 api_key=sk-12345678abcdef for url (https://x.example/v1)"),
            "云端转写失败: 服务拒绝 api_key=***");
}

}  // namespace
}  // namespace orvane::dictation
