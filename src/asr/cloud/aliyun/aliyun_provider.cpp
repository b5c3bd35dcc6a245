// Aliyun DashScope speech (Qwen realtime and Fun-ASR), reached with an API
// key. The Fun-ASR flash models only take finished recordings.
#include "asr/cloud/aliyun/aliyun_batch.h"
#include "asr/cloud/aliyun/aliyun_endpoints.h"
#include "asr/cloud/aliyun/aliyun_segments.h"
#include "asr/cloud/aliyun/fun_asr_client.h"
#include "asr/cloud/aliyun/qwen_realtime_client.h"
#include "asr/cloud/session/speed_test.h"
#include "asr/cloud/speech_hints.h"
#include "asr/cloud/stream_rules.h"
#include "asr/speech_providers.h"
#include "config/asr/speech_section_parts.h"

namespace orvane::asr {

namespace aliyun_provider {
namespace {

// The client gets the service's own settings.
boost::asio::awaitable<Result<CloudTranscript>> transcribe(const config::AsrConfig& asr, BatchTranscription request) {
  return cloud::transcribe_batch_aliyun_request(config::aliyun_settings(asr), std::move(request));
}

// Only the API key is checked: a missing endpoint is no error, because aliyun_ws_endpoint falls
// back to a default address. The unnamed second parameter just fits the table's function type.
std::optional<std::string> missing_settings(const config::AsrConfig& asr, std::string_view) {
  return missing_key(config::aliyun_settings(asr).api_key, "阿里云 API Key 未配置");
}

bool streams_with(const config::AsrConfig& asr) {
  return cloud::aliyun_model_supports_streaming(config::aliyun_settings(asr).model);
}

// The connect's words when they already name the service, else wrapped.
std::string connect_failure_message(std::string_view error) {
  // The test runs on the humanized text, not the raw error, since that is what the user will read.
  // A hint X without the prefix becomes "阿里云连接失败: X".
  std::string hint = cloud::humanize_cloud_asr_error(error);
  if (hint.starts_with("阿里云")) return hint;
  return "阿里云连接失败: " + hint;
}

// The configured model picks both the address and the client, so the two must be decided from the
// same section. Only the language and the dictionary terms are moved out of `opening`; `section`
// refers into `*opening.asr`, which has to stay alive across the awaits.
boost::asio::awaitable<Result<std::unique_ptr<AsrStream>>> open_stream(StreamOpening opening) {
  const config::AliyunAsrConfig& section = config::aliyun_settings(*opening.asr);
  const std::string api_key = section.api_key.value_or("");
  // For a Fun-ASR realtime model this already applies fun_asr_ws_endpoint, and the connect applies
  // it again. That is harmless: a trimmed address, or the Fun-ASR default, maps to itself.
  const std::string url = cloud::aliyun_ws_endpoint(section.endpoint, section.model);
  Result<std::unique_ptr<AsrStream>> opened;
  if (cloud::is_fun_asr_realtime_model(section.model)) {
    // Dictionary terms go to this branch only, as hotwords; the Qwen branch passes the language
    // instead.
    cloud::FunAsrConnect connect{
        .api_key = api_key, .endpoint = url, .model = section.model, .hotwords = std::move(opening.dictionary_terms)};
    auto client = co_await cloud::aliyun_fun_asr_connect(std::move(connect));
    if (client) opened = std::unique_ptr<AsrStream>(std::move(*client));
    else opened = fail(client.error());
  } else {
    cloud::QwenConnect connect{
        .language = std::move(opening.language), .api_key = api_key, .url = url, .model = section.model};
    auto client = co_await cloud::aliyun_qwen_asr_connect(std::move(connect));
    if (client) opened = std::unique_ptr<AsrStream>(std::move(*client));
    else opened = fail(client.error());
  }
  // Both branches leave their error in `opened`, so the wording is settled here once for either
  // client.
  if (!opened) co_return fail(connect_failure_message(opened.error()));
  co_return opened;
}

constexpr cloud::BatchTexts kSpeedTestWords{"阿里云 ASR 失败: {}", true};

boost::asio::awaitable<cloud::SpeedTestOutcome> speed_test(const cloud::SpeedTestRun& run) {
  // A blank key ends the test before any request is made, with the same words missing_settings
  // uses.
  if (!non_blank(config::aliyun_settings(*run.config.asr).api_key)) {
    co_return cloud::fails_as_is("阿里云 API Key 未配置");
  }
  co_return co_await cloud::speed_test_batch(run, &transcribe, kSpeedTestWords);
}

}  // namespace
}  // namespace aliyun_provider

// A const object at namespace scope has internal linkage by default, so `extern` is needed for
// other sources to refer to it. `constinit` requires constant initialization, so the table can be
// read during static initialization; new entries must stay constant expressions, as the
// captureless lambdas are.
extern constinit const SpeechProvider aliyun_speech_provider{
    .listed_at = 3,
    .name = "aliyun_qwen",
    .id = "aliyun_qwen",
    .missing_settings = &aliyun_provider::missing_settings,
    .streams_with = &aliyun_provider::streams_with,
    .open_stream = &aliyun_provider::open_stream,
    .transcribe = &aliyun_provider::transcribe,
    .model_name = [](const config::AsrConfig& asr, std::string_view) -> std::optional<std::string> {
      return config::aliyun_settings(asr).model;
    },
    .keep_settings = [](const config::AsrConfig& from,
                        config::AsrConfig& into) { config::aliyun_settings(into) = config::aliyun_settings(from); },
    .stream_hints = StreamHints::dictionary_terms,
    // Only Fun-ASR's realtime models need a reader between the sends.
    .keepalive = [](const config::AsrConfig& asr) -> std::optional<cloud::KeepaliveKind> {
      // No value means no keepalive, which covers the Qwen models and the Fun-ASR Flash ones
      // alike.
      if (!cloud::is_fun_asr_realtime_model(config::aliyun_settings(asr).model)) return std::nullopt;
      return cloud::KeepaliveKind::AliyunFunAsr;
    },
    .diagnosis_host = "https://dashscope.aliyuncs.com/",
    .diagnosis_default = true,
    .speed_test = &aliyun_provider::speed_test,
};

}  // namespace orvane::asr
