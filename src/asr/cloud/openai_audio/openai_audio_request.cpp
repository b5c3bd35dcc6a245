/*
 * Sends a recording to a chat-completions endpoint and returns the transcript.
 * openai_audio_transcribe_request drives the rest: it checks the encoded size, builds URL and
 * body, derives a time limit from the WAV duration, waits for the response head and lets
 * poll_http_request_with_timeout read the body. Timeouts, refused statuses and unreadable replies
 * come back as failures with a message.
 */
#include "asr/cloud/openai_audio/openai_audio_request.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "asr/cloud/log_target.h"
#include "core/base64.h"
#include "core/runtime/runtime.h"
#include "core/runtime/time.h"
#include "core/text.h"
#include "log/log.h"
#include "net/http_client_set.h"
#include "net/transport_errors.h"

namespace orvane::asr::cloud {

namespace {

constexpr std::string_view kCompletionsPath = "/chat/completions";

// Lowest byte first: 0x80 0x3E gives 0x3E80 = 16000. The caller must have checked that at + width
// lies inside bytes, and width may be at most 4.
std::uint32_t read_le(std::string_view bytes, std::size_t at, std::size_t width) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < width; ++i) {
    value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  }
  return value;
}

}  // namespace

std::string build_openai_audio_url(std::string_view base_url) {
  std::string_view base = core::trim_white_space(base_url);
  while (base.ends_with('/')) base.remove_suffix(1);
  std::string url(base);
  // Compared after the slashes are gone, so a full URL that ends in "/chat/completions/" is
  // recognised as complete too.
  if (!url.ends_with(kCompletionsPath)) url += kCompletionsPath;
  return url;
}

nlohmann::json build_openai_audio_body(std::string_view wav, std::string_view mime, std::string_view model,
                                       std::string_view language) {
  std::string data_url = "data:" + std::string(mime) + ";base64," + core::base64_encode(wav);
  nlohmann::json item = {{"input_audio", {{"data", std::move(data_url)}}}, {"type", "input_audio"}};
  // array() is spelled out because a braced list with one element could be read as that element
  // itself.
  nlohmann::json message = {{"content", nlohmann::json::array({std::move(item)})}, {"role", "user"}};
  return {{"asr_options", {{"language", language}}},
          {"messages", nlohmann::json::array({std::move(message)})},
          {"model", model}};
}

Result<std::string> extract_openai_audio_text(const nlohmann::json& response) {
  const nlohmann::json::json_pointer pointer("/choices/0/message/content");
  // contains() comes first, since at() throws on a missing path. An empty string passes as a valid
  // transcript; a null content does not.
  if (!response.contains(pointer) || !response.at(pointer).is_string()) {
    return fail("OpenAI 兼容 ASR 未返回有效文本");
  }
  return response.at(pointer).get<std::string>();
}

double wav_duration_secs(std::string_view wav) {
  constexpr double kFallbackByteRate = 32000.0;
  if (wav.size() <= 43 || !wav.starts_with("RIFF") || wav.substr(8, 4) != "WAVE") {
    return static_cast<double>(wav.size()) / kFallbackByteRate;
  }
  std::optional<double> byte_rate;
  std::optional<std::uint32_t> data_size;
  for (std::size_t at = 12; at + 8 <= wav.size();) {
    const std::string_view id = wav.substr(at, 4);
    const std::uint32_t size = read_le(wav, at + 4, 4);
    const std::size_t body = at + 8;
    // A chunk that claims more bytes than the buffer holds ends the scan. If that is the data
    // chunk, data_size stays unset and the fallback at the end uses the whole buffer's size.
    if (size > wav.size() - body) break;
    if (id == "fmt " && size >= 16) {
      const double channels = read_le(wav, body + 2, 2);
      const double rate = read_le(wav, body + 4, 4);
      const double bits = read_le(wav, body + 14, 2);
      byte_rate = rate * channels * bits / 8.0;
    } else if (id == "data") {
      data_size = size;
    }
    // RIFF chunks start at even offsets, so an odd size is followed by one padding byte: a size of
    // 5 advances by 8 + 6.
    at = body + size + (size % 2);
  }
  // 16000 Hz, mono, 16 bits make 32000 bytes per second, so 320000 data bytes last 10 s. The check
  // for > 0 avoids a division by zero.
  if (byte_rate && data_size && *byte_rate > 0) return static_cast<double>(*data_size) / *byte_rate;
  return static_cast<double>(wav.size()) / kFallbackByteRate;
}

std::chrono::seconds openai_audio_time_limit(double duration_secs) {
  // 10 s of audio gets 20 + 15 = 35 s; up to 7.5 s of audio the minimum of 30 s applies.
  const double scaled = std::ceil(2.0 * duration_secs) + 15.0;
  return std::chrono::seconds(std::max<std::int64_t>(30, static_cast<std::int64_t>(scaled)));
}

boost::asio::awaitable<HttpJsonPoll> poll_http_request_with_timeout(net::HttpBodyStream& body,
                                                                    std::chrono::steady_clock::time_point deadline) {
  const core::Clock& clock = core::runtime::Runtime::require_current("poll_http_request_with_timeout").clock();
  const auto left = deadline - clock.now_monotonic();
  // A deadline already reached counts as a timeout, and no read is started.
  if (left <= std::chrono::nanoseconds::zero()) co_return HttpPollTimedOut{};
  auto read = co_await core::runtime::timeout(left, body.read_all());
  if (!read) co_return HttpPollTimedOut{};
  if (!*read) co_return HttpPollFailed{net::redact_error_urls(read->error().message())};
  // With exceptions switched off, invalid JSON yields a discarded value, which is tested next.
  nlohmann::json parsed = nlohmann::json::parse(**read, nullptr, false);
  if (parsed.is_discarded()) co_return HttpPollFailed{"error decoding response body: expected JSON"};
  co_return parsed;
}

boost::asio::awaitable<Result<std::string>> openai_audio_transcribe_request(OpenAiAudioRequest request) {
  // Four characters for every started group of three bytes: 4 bytes give 6 / 3 * 4 = 8. It is
  // computed up front, so a recording over the limit is rejected before anything is encoded; the
  // data URL's prefix is not counted.
  const std::size_t encoded_bytes = (request.wav.size() + 2) / 3 * 4;
  const std::string_view label = request.label;
  if (request.max_base64_bytes && encoded_bytes > *request.max_base64_bytes) {
    co_return fail(fmt::format("{} ASR 音频过长: Base64 后 {} 字节，超过 {} 字节限制", label, encoded_bytes,
                               *request.max_base64_bytes));
  }
  const std::string url = build_openai_audio_url(request.base_url);
  std::string body = build_openai_audio_body(request.wav, request.mime, request.model, request.language).dump();
  const std::chrono::seconds limit = openai_audio_time_limit(wav_duration_secs(request.wav));
  log::info(kLogTarget, "[OpenAiAudioASR] request_start provider={} audio_bytes={} base64_bytes={} timeout_secs={}",
            request.provider, request.wav.size(), encoded_bytes, limit.count());

  net::HttpRequest post{.method = "POST", .url = url, .headers = {{"Content-Type", "application/json"}}, .body = std::move(body)};
  if (request.bearer_auth) {
    post.headers.push_back({"Authorization", "Bearer " + request.api_key});
  } else {
    post.headers.push_back({"api-key", request.api_key});
  }
  auto client = net::http_client_for_provider(request.provider);
  // A service that accepts and never answers gets the body's limit for its
  // head too; giving up drops the request with its connection.
  auto head = co_await core::runtime::timeout(limit, client->send_streaming(std::move(post)));
  if (!head) co_return fail(fmt::format("{} ASR 转写超时", label));
  auto& response = *head;
  if (!response) co_return fail(net::redact_error_urls(response.error().message()));
  const std::uint16_t status = response->head().status;
  log::info(kLogTarget, "[OpenAiAudioASR] http_response provider={} status={}", request.provider, status);
  if (status < 200 || status > 299) co_return fail(fmt::format("{} ASR 请求失败: HTTP {}", label, status));

  const core::Clock& clock = core::runtime::Runtime::require_current("openai_audio_transcribe_request").clock();
  // The deadline starts now, not at the request, so head and body together may take twice the
  // limit: 70 s for a limit of 35 s.
  HttpJsonPoll polled = co_await poll_http_request_with_timeout(*response, clock.now_monotonic() + limit);
  if (std::holds_alternative<HttpPollTimedOut>(polled)) co_return fail(fmt::format("{} ASR 转写超时", label));
  if (auto* failed = std::get_if<HttpPollFailed>(&polled)) co_return fail(std::move(failed->message));
  co_return extract_openai_audio_text(std::get<nlohmann::json>(polled));
}

}  // namespace orvane::asr::cloud
