// Speech failures as the user meets them: the silence check, the
// classification, and the hints for raw transport and service failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asr/asr_user_error.h"
#include "asr/cloud/speech_hints.h"
#include "asr/cloud/volcengine/volcengine_hints.h"
#include "log/log.h"

namespace orvane::asr {
namespace {

using cloud::humanize_cloud_asr_error;

TEST(SpeechErrors, SilenceNeedsOneSecondOfExactZeros) {
  EXPECT_FALSE(detect_silent_microphone(std::vector<std::int16_t>(47999, 0)));
  std::vector<std::int16_t> one_second(48000, 0);
  auto silent = detect_silent_microphone(one_second);
  ASSERT_TRUE(silent);
  EXPECT_EQ(silent->message, "录音中没有检测到麦克风声音，请检查输入设备后重新录音。");
  EXPECT_EQ(silent->event, "microphone-error");
  EXPECT_EQ(silent->kind, AsrErrorKind::MicrophoneSilent);
  one_second[47999] = 1;
  EXPECT_FALSE(detect_silent_microphone(one_second));
}

TEST(SpeechErrors, ClassificationKeepsTheMessageAndNamesNetworkFaults) {
  const std::pair<std::string, AsrErrorKind> cases[] = {
      {"Connection reset by peer", AsrErrorKind::NetworkError},
      {"WebSocket closed", AsrErrorKind::NetworkError},
      {"ASR timeout", AsrErrorKind::NetworkError},
      {"请求超时", AsrErrorKind::NetworkError},
      {"网络不可用", AsrErrorKind::NetworkError},
      {"HTTP 500", AsrErrorKind::ProviderError},
      {"", AsrErrorKind::ProviderError},
  };
  for (const auto& [message, kind] : cases) {
    for (const AsrUserError& error : {classify_asr_error(message), classify_asr_transport_error(message)}) {
      EXPECT_EQ(error.message, message);
      EXPECT_EQ(error.event, "asr-error");
      EXPECT_EQ(error.kind, kind) << message;
    }
  }
  EXPECT_EQ(asr_error_kind_name(AsrErrorKind::ConfigInvalid), "ConfigInvalid");
}

TEST(SpeechHints, TheFirstMatchingRuleGivesTheHint) {
  const std::pair<std::string, std::string> cases[] = {
      {"HTTP 401 Unauthorized: 403", "API Key 无效"},
      {"Internal server error after timeout", "服务器内部错误，请稍后重试"},
      {"read Timeout", "连接超时，请检查网络"},
      {"HTTP 403", "权限不足"},
      {"Connection refused (os error 111)", "无法连接服务器"},
      {"failed to resolve host", "域名解析失败，请检查网络"},
      {"dns lookup failed", "dns lookup failed"},
      {"os error 10054", "连接中断，请检查网络后重试"},
      {"UTF-8 encoding error", "认证失败，请检查 App ID 和 Access Token 是否正确"},
      {"something else", "something else"},
  };
  for (const auto& [text, hint] : cases) EXPECT_EQ(humanize_cloud_asr_error(text), hint) << text;
}

TEST(SpeechHints, VolcengineStreamingAndConnectFailures) {
  const std::pair<std::string, std::string> stream[] = {
      {"read timeout", "火山引擎连接超时，请检查网络"},
      {"HTTP 401", "火山引擎转写失败: API Key 无效"},
      {"音频格式错误", "火山引擎音频格式错误"},
      {"火山引擎拒绝了请求", "火山引擎拒绝了请求"},
      {"403 Forbidden", "火山引擎拒绝访问，请检查火山密钥、资源权限、服务开通或账号状态"},
  };
  for (const auto& [text, hint] : stream) EXPECT_EQ(cloud::humanize_volcengine_stream_error(text), hint) << text;
  const std::pair<std::string, std::string> connect[] = {
      {"Forbidden", "拒绝访问，请检查火山密钥、资源权限、服务开通或账号状态"},
      {"connect timeout", "连接超时，请检查网络"},
      {"DNS error", "域名解析失败，请检查网络"},
      {"Connection reset by peer", "连接中断，请检查网络后重试"},
      {"TLS handshake failed", "连接失败，请检查网络后重试"},
  };
  for (const auto& [text, hint] : connect) EXPECT_EQ(cloud::humanize_volcengine_connect_error(text), hint) << text;
}

TEST(SpeechHints, ARefusedVolcengineHandshakeIsReadFromItsHeadersBodyAndStatus) {
  struct Case {
    std::string name;
    net::WsConnectError failure;
    std::string message;
  };
  auto refusal = [](std::uint16_t status, net::HttpHeaders headers, std::string body = "") {
    return net::WsConnectError{"refused", net::WsHttpRefusal{status, std::move(headers), std::move(body)}};
  };
  const Case cases[] = {
      {"overdue header beats the status", refusal(401, {{"x-api-message", "OperationDenied.ServiceOverdue"}}),
       "火山账号欠费或服务已关停，请在火山控制台处理后重试"},
      {"not enabled in the body", refusal(403, {}, R"({"error":"resource Not Enabled"})"),
       "火山服务未开通或资源无权限，请在控制台检查服务和权限"},
      {"bad key by the status-code header", refusal(400, {{"X-Api-Status-Code", "45000010 invalid API key"}}),
       "火山鉴权失败，请检查密钥配置"},
      {"a header with a non-ASCII byte counts as absent",
       refusal(404, {{"X-Api-Message", "欠费"}}), "火山接口不存在，请检查接口地址或模型配置"},
      {"400", refusal(400, {}), "火山请求参数无效，请检查模型和音频配置"},
      {"401", refusal(401, {}), "火山鉴权失败，请检查密钥配置"},
      {"403", refusal(403, {}), "拒绝访问，请检查火山密钥、资源权限、服务开通或账号状态"},
      {"429", refusal(429, {}), "火山请求过于频繁，请稍后重试"},
      {"503", refusal(503, {}), "火山服务暂时异常，请稍后重试"},
      {"402", refusal(402, {}), "火山请求失败（HTTP 402），请稍后重试"},
      {"no reply at all", net::WsConnectError{"io timeout", std::nullopt}, "连接超时，请检查网络"},
  };
  for (const auto& c : cases) EXPECT_EQ(cloud::volcengine_handshake_rejection_message(c.failure), c.message) << c.name;

  log::Capture capture;
  (void)cloud::volcengine_handshake_rejection_message(
      refusal(401, {{"X-Api-Status-Code", "45000001"}, {"X-Api-Message", "bad\x01"}, {"X-Tt-Logid", "L1"}}, "körper"));
  ASSERT_EQ(capture.messages().size(), 1u);
  EXPECT_EQ(capture.messages()[0],
            "[VolcengineASR] Handshake rejected: http_status=401, api_status_code=Some(\"45000001\"), "
            "api_message=None, logid=Some(\"L1\"), body_len=7");
  // The service's message is its words: a key it echoes stays out of the log.
  (void)cloud::volcengine_handshake_rejection_message(refusal(401, {{"X-Api-Message", "bad api_key: abc123"}}));
  ASSERT_EQ(capture.messages().size(), 2u);
  EXPECT_EQ(capture.messages()[1],
            "[VolcengineASR] Handshake rejected: http_status=401, api_status_code=None, "
            "api_message=Some(\"bad api_key=[REDACTED]\"), logid=None, body_len=0");
}

TEST(SpeechHints, KeywordsTrafficLimitsAndJsonErrorBodies) {
  constexpr std::string_view keywords[] = {"Not Enabled", "鉴权"};
  EXPECT_TRUE(cloud::contains_any_keyword_ci("service NOT ENABLED", keywords));
  EXPECT_TRUE(cloud::contains_any_keyword_ci("鉴权失败", keywords));
  EXPECT_FALSE(cloud::contains_any_keyword_ci("enabled", keywords));

  EXPECT_TRUE(cloud::is_aliyun_traffic_limit_error("Input Traffic Exceeds limit"));
  EXPECT_TRUE(cloud::is_aliyun_traffic_limit_error("over 2560KB/S"));
  EXPECT_FALSE(cloud::is_aliyun_traffic_limit_error("traffic is fine"));

  const std::pair<std::string, std::optional<std::string>> bodies[] = {
      {R"({"message":"bad key"})", "bad key"},
      {R"({"error":{"message":"x"}})", "x"},
      {R"({"message":"","error":{"message":"x"}})", std::nullopt},
      {R"({"message":3,"error":{"message":"x"}})", std::nullopt},
      {R"({"error":"x"})", std::nullopt},
      {R"(["message"])", std::nullopt},
      {"not json", std::nullopt},
  };
  for (const auto& [body, message] : bodies) EXPECT_EQ(cloud::json_body_error_message(body), message) << body;
}

}  // namespace
}  // namespace orvane::asr
