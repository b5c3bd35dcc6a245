// One failed model call, read by each place that shows it in its own texts:
// the provider test's message, the voice assistant's notice (its
// notification, card and record) and the chat's banner (a class's text and
// the provider's words as its detail). Credentials and URLs never show.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "agent/codex/codex_user_config.h"
#include "ai/correction_test.h"
#include "dictation/assistant/run_failure.h"
#include "net/model_failure.h"

namespace orvane::dictation {
namespace {

struct Failure {
  const char* name;
  std::string text;  // the failure as the model call gives it
  std::string provider_test;
  std::string zov;
  std::string chat;
  std::optional<std::string> chat_detail;
};

const std::string kWithheldKey = std::string(agent::codex::kCodexWithheldKeyPrefix) +
                                 "OPENAI_API_KEY 读取密钥，而 Orvane 不把密钥类环境变量交给它启动的程序。"
                                 "请在 Codex 中登录，或改用 Orvane 授权后重试";

const Failure kFailures[] = {
    {"WrongKey", R"(API error 401 Unauthorized: {"error":{"message":"Incorrect API key provided: sk-live-0123456789abcdef."}})",
     "API Key 无效或无权限访问", "API Key 无效或无权限访问", "API Key 无效或已失效，请检查当前模型服务商配置",
     "Incorrect API key provided: [REDACTED]"},
    {"NoAccess", R"(API error 403 Forbidden: {"error":{"message":"Project does not have access to model gpt-5"}})",
     "API Key 权限不足", "API Key 权限不足", "当前账号无权使用该模型，请检查模型权限、服务开通或账号状态",
     "Project does not have access to model gpt-5"},
    {"NoSuchModel", R"(API error 404 Not Found: {"error":{"message":"model m not found"}})",
     "API 端点不存在或模型 ID 错误", "API 端点不存在或模型 ID 错误", "当前模型不存在或不可用，请检查模型配置",
     "model m not found"},
    {"NotFoundAfterATimeout", "404 after a timeout", "API 端点不存在或模型 ID 错误", "API 端点不存在或模型 ID 错误",
     "模型服务响应超时，请检查网络后重试", std::nullopt},
    {"TimedOut", "Agent LLM request failed: operation timeout after 30s", "请求超时，请检查网络或增加超时时间",
     "请求超时，请检查网络连接", "模型服务响应超时，请检查网络后重试", std::nullopt},
    // The transport's own words for a request that ran out of time.
    {"TransportTimedOut", "Agent LLM request failed: operation timed out: no answer within 60 s",
     "请求超时，请检查网络或增加超时时间", "请求超时，请检查网络连接", "模型服务响应超时，请检查网络后重试", std::nullopt},
    // The status rows are case-sensitive: a capital T is none of them.
    {"CapitalTimeout", "Timeout", "测试失败: Timeout", "AI 处理失败: Timeout", "模型服务响应超时，请检查网络后重试",
     std::nullopt},
    {"BadRequest", R"(API error 400 Bad Request: {"error":{"message":"messages must not be empty"}})",
     R"(测试失败: API error 400 Bad Request: {"error":{"message":"messages must not be empty"}})",
     "请求格式错误，请检查模型配置", "模型服务拒绝了本次请求，请根据错误详情检查模型与输入配置",
     "messages must not be empty"},
    {"FilteredTestText", "API error 451: text filtered, key sk-live-0123456789abcdef",
     "内容安全检查触发（测试文本被过滤），但 API 连接正常\n详情: API error 451: text filtered, key [REDACTED]",
     "AI 处理失败: API error 451: text filtered, key [REDACTED]", "模型服务调用失败；若问题持续出现，请复制错误信息并查看日志",
     "text filtered, key [REDACTED]"},
    // Outside every row: the failure itself, cut to 60 characters for the notice.
    {"NoToolCalls", R"(API error 422 Unprocessable Entity: {"error":{"message":"model m does not support tool calls"}})",
     R"(测试失败: API error 422 Unprocessable Entity: {"error":{"message":"model m does not support tool calls"}})",
     R"(AI 处理失败: API error 422 Unprocessable Entity: {"error":{"message":"mod...)",
     "模型服务调用失败；若问题持续出现，请复制错误信息并查看日志", "model m does not support tool calls"},
    {"ConversationLocked", R"(API error 409 Conflict: {"error":{"message":"conversation locked"}})",
     R"(测试失败: API error 409 Conflict: {"error":{"message":"conversation locked"}})",
     R"(AI 处理失败: API error 409 Conflict: {"error":{"message":"conversation lo...)",
     "模型服务调用失败；若问题持续出现，请复制错误信息并查看日志", "conversation locked"},
    {"CodexKeyWithheld", kWithheldKey, "测试失败: " + kWithheldKey,
     "AI 处理失败: 本机 Codex 的模型服务从环境变量 OPENAI_API_KEY 读取密钥，而 Orvane 不把密钥类环境变量交给...",
     "模型服务调用失败；若问题持续出现，请复制错误信息并查看日志", std::nullopt},
    {"AddressAndKey",
     "connection to https://api.example.com/v1/chat/completions?key=AIzaSyDummy failed: api_key: abc123, broken pipe",
     "测试失败: connection to *** failed: api_key=[REDACTED], broken pipe",
     "AI 处理失败: connection to *** failed: api_key=[REDACTED], broken pipe",
     "模型服务调用失败；若问题持续出现，请复制错误信息并查看日志", std::nullopt},
};

class FailureTexts : public ::testing::TestWithParam<Failure> {};

TEST_P(FailureTexts, EachPlaceShowsItsOwnText) {
  const Failure& f = GetParam();
  EXPECT_EQ(ai::correction_test_failure(f.text), f.provider_test);
  EXPECT_EQ(classify_assistant_failure("openai", f.text), (AssistantNotice{"llm-error", f.zov}));
  const net::ModelFailure banner = net::classify_model_failure(f.text);
  EXPECT_EQ(banner.message, f.chat);
  EXPECT_EQ(banner.detail, f.chat_detail);
}

INSTANTIATE_TEST_SUITE_P(Failures, FailureTexts, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvane::dictation
