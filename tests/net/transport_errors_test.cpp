#include "net/transport_errors.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "log/log.h"
#include "net/redaction.h"
#include "net/request_log.h"
#include "net/thinking_tags.h"

namespace orvane::net {
namespace {

TEST(TransportErrors, StatusMessages) {
  struct Case {
    std::uint16_t status;
    std::string body;
    std::string expected;
  };
  const Case cases[] = {
      {404, R"({"error":{"message":"model not found"}})", "model not found"},
      {404, R"({"error":{"message":""}})", "接口不存在，请检查配置"},
      {404, R"({"message":null,"error":{"message":"hidden"}})", "接口不存在，请检查配置"},
      {400, R"({"message":"  kept as given "})", "  kept as given "},
      {401, "", "认证失败，请检查 API Key"},
      {403, "<html>", "模型服务拒绝访问，请检查 API Key、模型权限、服务开通或账号状态"},
      {429, "[]", "请求频率过高，请稍后再试"},
      {503, "not json", "服务器内部错误，请稍后重试"},
      {418, "not json", "请求失败 (418)"},
      {600, "", "请求失败 (600)"},
  };
  for (const auto& c : cases) EXPECT_EQ(http_status_error_message(c.status, c.body), c.expected) << c.body;
}

TEST(TransportErrors, RequestErrorsAndRetryDecisions) {
  struct Case {
    HttpErrorKind kind;
    std::string url;
    std::string message;
    bool retryable;
  };
  const Case cases[] = {
      {HttpErrorKind::timeout, "https://api.example.com/v1", "连接超时，请检查网络", true},
      {HttpErrorKind::connect, "https://api.example.com/v1", "无法连接服务器，请检查网络", true},
      {HttpErrorKind::request, "https://api.example.com/v1", "网络请求失败", false},
      {HttpErrorKind::body, "https://api.example.com/v1", "网络错误", false},
      {HttpErrorKind::redirect, "https://api.example.com/v1", "网络错误", false},
      // The description names the URL, so a transport word there counts.
      {HttpErrorKind::request, "https://tunnel.example.com/v1", "网络请求失败", true},
  };
  for (const auto& c : cases) {
    const HttpError error{c.kind, c.url, "detail"};
    EXPECT_EQ(describe_request_error(error), c.message) << error.message();
    EXPECT_EQ(is_retryable_transport_error(error), c.retryable) << error.message();
  }
  EXPECT_TRUE(is_retryable_error("upstream: Connection Reset by peer"));
  EXPECT_TRUE(is_retryable_error("DNS lookup failed"));
  EXPECT_FALSE(is_retryable_error("invalid api key"));
}

TEST(TransportErrors, ContentSafetyRefusalsAreToldApartFromAccessPolicies) {
  EXPECT_TRUE(is_content_safety_error("Response blocked by Content Filter"));
  EXPECT_TRUE(is_content_safety_error(R"({"error":{"code":"content_policy_violation"}})"));
  EXPECT_TRUE(is_content_safety_error("Input data may contain inappropriate content."));
  EXPECT_TRUE(is_content_safety_error("Candidate was blocked due to SAFETY"));
  EXPECT_FALSE(is_content_safety_error("Incorrect API key provided"));
  EXPECT_FALSE(is_content_safety_error("403: your organization's policy does not allow this model"));
  EXPECT_FALSE(is_content_safety_error("Key lacks permission for the safety-tuned model"));
}

TEST(Redaction, UrlsAndSecretsLeaveNoKeyBehind) {
  struct Case {
    std::string input;
    std::string redacted;
  };
  const Case error_texts[] = {
      {"error sending request for url (https://api.x.com/v1?key=sk-1): reset", "error sending request: reset"},
      {"failed   for url (https://h/p)", "failed"},
      {"see https://api.x.com/v1/chat?key=abc and wss://rt.x.com/ws now", "see *** and *** now"},
      {"no url here", "no url here"},
  };
  for (const auto& c : error_texts) EXPECT_EQ(redact_error_urls(c.input), c.redacted) << c.input;

  const Case urls[] = {
      {"https://g.com/v1/models?key=AIza123&alt=sse", "https://g.com/v1/models?key=***&alt=sse"},
      {"https://h.com/f?auth_key=1700-0-0-abc#x", "https://h.com/f?auth_key=***#x"},
      {"http://user:pa55@proxy.local:8080/", "http://user:***@proxy.local:8080/"},
      {"https://h.com/p?max_tokens=5&access_token=t", "https://h.com/p?max_tokens=5&access_token=***"},
      {"https://h.com/plain", "https://h.com/plain"},
  };
  for (const auto& c : urls) EXPECT_EQ(redact_url_secrets(c.input), c.redacted) << c.input;
}

TEST(RequestLog, LoggedBodiesAreShortenedMaskedAndWithoutTheUsersTextsButNeverChanged) {
  log::Capture capture;
  const std::string image = "data:image/png;base64," + std::string(578, 'A');
  nlohmann::json body = {
      {"model", "gpt-4o"},
      {"api_key", "sk-secret-1"},
      {"headers", {{"Authorization", "Bearer sk-secret-2"}}},
      {"max_tokens", 256},
      {"messages", {{{"role", "user"}, {"content", "今天天汽很好"}}}},
      {"attachment", image},
  };
  const nlohmann::json original = body;
  log_llm_request_body("openai", body);
  EXPECT_EQ(body, original);
  const auto lines = capture.messages();
  ASSERT_EQ(lines.size(), 1u);
  const std::string& line = lines[0];
  EXPECT_TRUE(line.starts_with("[AI][openai] Request payload:\n{\n  \"api_key\": \"***\","));
  EXPECT_EQ(line.find("sk-secret"), std::string::npos);
  EXPECT_NE(line.find("\"max_tokens\": 256"), std::string::npos);
  EXPECT_NE(line.find(image.substr(0, 100) + "...(truncated, 600 bytes)"), std::string::npos);
  EXPECT_NE(line.find(R"x("content": "*** (6 chars)")x"), std::string::npos) << "the dictated text by its length";
}

TEST(RequestLog, AbbreviationLimits) {
  struct Case {
    std::string text;
    bool shortened;
  };
  const Case cases[] = {
      {"data:image/jpeg;base64," + std::string(577, 'x'), true},
      {"iVBOR" + std::string(496, 'x'), true},   // 501 bytes
      {"iVBOR" + std::string(495, 'x'), false},  // 500 bytes
      {"/9j/" + std::string(600, 'x'), true},
      {std::string(20'000, 'x'), true},
      {std::string(10'000, 'x') + "\n" + std::string(9'999, 'x'), false},
      {std::string(600, 'x'), false},
  };
  for (const auto& c : cases) {
    nlohmann::json value = nlohmann::json::array({c.text});
    abbreviate_json_for_log(value);
    const auto& out = value[0].get_ref<const std::string&>();
    if (c.shortened) {
      EXPECT_EQ(out, c.text.substr(0, 100) + "...(truncated, " + std::to_string(c.text.size()) + " bytes)");
    } else {
      EXPECT_EQ(out, c.text);
    }
  }
  std::string wide = "data:image/" + std::string(30, 'x');
  for (int i = 0; i < 200; ++i) wide += "图";
  nlohmann::json chinese = wide;
  abbreviate_json_for_log(chinese);
  // 100 characters, not bytes: the cut never splits a character.
  EXPECT_TRUE(chinese.get<std::string>().starts_with("data:image/" + std::string(30, 'x')));
  EXPECT_NE(chinese.get<std::string>().find("图...(truncated, 641 bytes)"), std::string::npos);
}

TEST(ThinkingTags, ReasoningBlocksAreRemoved) {
  struct Case {
    std::string input;
    std::string expected;
  };
  const Case cases[] = {
      {"<think>step 1\nstep 2</think>Hello there  \n", "Hello there"},
      {"<thought>a</thought>x<thinking>b\nc</thinking>y", "xy"},
      {"answer</think_internal>", "answer"},
      {"<think_a1>kept</think_a1>", "kept"},
      {"  plain text  ", "plain text"},
      {"<think>a</think>b<think>c</think>d", "bd"},
  };
  for (const auto& c : cases) EXPECT_EQ(strip_thinking_tags(c.input), c.expected) << c.input;
}

}  // namespace
}  // namespace orvane::net
