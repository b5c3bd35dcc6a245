// What a failed call of a model service shows, wherever it shows: the
// classification's ordered rules and the provider's own detail (found,
// cleaned, redacted and cut).
#include <gtest/gtest.h>

#include "net/model_failure.h"

namespace orvane::net {
namespace {

TEST(ModelFailureClassification, EachRuleAndTheOrderBetweenThem) {
  struct Case {
    const char* failure;
    std::string_view code;
    const char* message;
  };
  // Several rows fit more than one rule and so pin the order. A 400 that mentions both the context
  // window and a timeout is CONTEXT, "rate limit reached; unauthorized" is RATE_LIMIT, and a
  // terminal status with detail=timeout stays INCOMPLETE. AUTH has two messages, one for an
  // expired login and one for a rejected key, so the code alone does not settle the text. "status
  // code 503" is SERVICE, while a bare "HTTP 503" falls through to API.
  const Case cases[] = {
      {"llm_terminal_status: Chat Completions finish_reason=content_filter", "SAFETY", "回答被安全策略中止，未作为完整结果处理"},
      {"llm_terminal_status: Chat Completions finish_reason=length", "OUTPUT_LIMIT", "回答达到输出限制，内容未完整生成，请缩短问题后重试"},
      {"llm_terminal_status: Responses event=response.failed detail=timeout", "INCOMPLETE", "AI 未返回可确认的完整结果，请重试"},
      {"API error 400 Bad Request: context window exceeded after timeout", "CONTEXT", "当前对话过长，压缩后仍超出模型上限；请新建对话或缩短输入"},
      {"AUTH_EXPIRED: 登录已过期，请重新登录", "AUTH", "登录状态已失效，请重新登录后重试"},
      {"API error 402 Payment Required: {}", "QUOTA", "当前账号额度或积分不足，请补充额度或切换模型后重试"},
      {"rate limit reached; unauthorized", "RATE_LIMIT", "请求过于频繁，模型服务暂时限流，请稍后重试"},
      {"api error 429", "RATE_LIMIT", "请求过于频繁，模型服务暂时限流，请稍后重试"},
      {"API error 401 Unauthorized: {}", "AUTH", "API Key 无效或已失效，请检查当前模型服务商配置"},
      {"forbidden", "ACCESS", "当前账号无权使用该模型，请检查模型权限、服务开通或账号状态"},
      {"the model `x` does not exist", "MODEL", "当前模型不存在或不可用，请检查模型配置"},
      {"Invalid type for 'messages[1].content[1]': expected text, got image_url", "INPUT", "当前模型不支持本次输入，请移除图片或切换兼容模型后重试"},
      {"Chat streaming read failed: operation timed out", "TIMEOUT", "模型服务响应超时，请检查网络后重试"},
      {"error sending request for url", "NETWORK", "无法连接模型服务，请检查网络、代理或服务地址"},
      {"status code 503", "SERVICE", "模型服务暂时不可用，请稍后重试"},
      {"HTTP 503", "API", "模型服务调用失败；若问题持续出现，请复制错误信息并查看日志"},
      {"API error 400 Bad Request: {}", "REQUEST", "模型服务拒绝了本次请求，请根据错误详情检查模型与输入配置"},
      {"something odd", "API", "模型服务调用失败；若问题持续出现，请复制错误信息并查看日志"},
  };
  for (const auto& c : cases) {
    const ModelFailure classified = classify_model_failure(c.failure);
    EXPECT_EQ(classified.code, c.code) << c.failure;
    EXPECT_EQ(classified.message, c.message) << c.failure;
  }
}

TEST(ModelFailureClassification, TheDetailComesFromTheProvidersOwnWordsRedacted) {
  struct Case {
    std::string failure;
    // Empty when the failure holds nothing worth showing beyond the general message.
    std::optional<std::string> detail;
  };
  // Longer than the limit for a detail: of these 300 characters the first 240 are kept.
  const std::string long_message(300, 'm');
  // A blank message gives way to the code, here the number 1234 as text, and runs of whitespace
  // shrink to one space. Tokens, keys and URLs are replaced, and "api_key:" comes out as
  // "api_key=". An HTML page, a data URL or a text that only repeats the general message yields no
  // detail.
  const Case cases[] = {
      {R"(API error 401 Unauthorized: {"error":{"message":"Incorrect API key provided"}})", "Incorrect API key provided"},
      {R"(API error 500 Internal Server Error: {"error":{"message":"  ","code":1234}})", "1234"},
      {R"(API error 400 Bad Request: {"detail":"bad\n\n  input"})", "bad input"},
      {"API error 502 Bad Gateway: <html><body>502</body></html>", std::nullopt},
      {"AUTH_EXPIRED: 登录已过期，请重新登录", "登录已过期，请重新登录"},
      {"forbidden", "forbidden"},
      {R"(API error 400 Bad Request: {"message":")" + long_message + R"("})", std::string(240, 'm')},
      {R"(API error 401 Unauthorized: Bearer abcdef123 and sk-12345678 with api_key: "v4lue-0123456789", see https://x.example/a?k=1)",
       R"([REDACTED] and [REDACTED] with api_key=[REDACTED]", see [URL])"},
      {R"(API error 401 Unauthorized: {"error":{"message":"Invalid key key-a1b2c3d4, api_key: abc123"}})",
       "Invalid key [REDACTED], api_key=[REDACTED]"},
      {R"(API error 400 Bad Request: {"error":{"message":"data:image/png;base64,AAAA"}})", std::nullopt},
      {R"(api returned error: {"error":{"type":"overloaded_error"}})", "overloaded_error"},
      {R"(API error 400 Bad Request: 模型服务拒绝了本次请求，请根据错误详情检查模型与输入配置)", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(classify_model_failure(c.failure).detail, c.detail) << c.failure;

  // At 409 characters this bare text is still classified by its first word, but its detail is
  // dropped altogether, not cut to 240 like a message taken from JSON.
  std::string padded = "forbidden";
  padded.append(400, '.');
  EXPECT_EQ(classify_model_failure(padded), (ModelFailure{"当前账号无权使用该模型，请检查模型权限、服务开通或账号状态", std::nullopt, "ACCESS"}));
  // The number counts only together with the word "status"; "http 429" is not enough, in line with
  // the "HTTP 503" row above.
  EXPECT_TRUE(mentions_http_status("http status 408", 408));
  EXPECT_FALSE(mentions_http_status("http 429", 429));
}

}  // namespace
}  // namespace orvane::net
