/*
 * Transcribes a finished WAV recording with one HTTP request to Fun-ASR Flash.
 * transcribe_fun_asr_flash settles the model name, builds a JSON body with the audio as a Base64
 * data URL, and derives the time limit from the recording's length. It then waits for the response
 * head, checks the status, reads the body and looks for the text in several known places.
 * Dictionary terms travel as an extra exchange placed before the audio. Failures come back as
 * messages for the user, most of them led by the model's label.
 */
#include "asr/cloud/aliyun/fun_asr_flash.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <unordered_set>

#include "asr/cloud/log_target.h"
#include "core/base64.h"
#include "core/runtime/time.h"
#include "core/text.h"
#include "log/log.h"
#include "net/http_client.h"
#include "net/http_client_set.h"
#include "net/transport_errors.h"

namespace orvane::asr::cloud {

namespace {

namespace asio = boost::asio;

constexpr std::string_view kDefaultModel = "fun-asr-flash-2026-06-15";
constexpr std::string_view kFlashPath = "/api/v1/services/aigc/multimodal-generation/generation";
constexpr std::string_view kAcknowledgement = "我会参考用户词典上下文进行语音识别，只输出当前音频的转写文本。";
constexpr std::string_view kContextLead = "用户词典上下文，用于提高专有名词、产品名、人名、地名和术语的识别准确率：";
constexpr std::string_view kNoText = "阿里云 Fun-ASR Flash 未返回有效文本";
constexpr std::size_t kMaxTerms = 500;
constexpr std::size_t kMaxCost = 8000;

// The caller must make sure four bytes exist at `at`. Going through uint8_t stops bytes from 0x80
// up being sign-extended: 80 3E 00 00 gives 16000.
std::uint32_t le32(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + i])) << (8 * i);
  return value;
}

// The returned views point into `terms`, which must outlive them. Order is kept, and duplicates
// are found by exact comparison after trimming.
std::vector<std::string_view> select_terms(const std::vector<std::string>& terms) {
  std::vector<std::string_view> selected;
  std::unordered_set<std::string_view> seen;
  std::size_t total = 0;
  for (const std::string& raw : terms) {
    const std::string_view term = core::trim_white_space(raw);
    if (term.empty() || seen.contains(term)) continue;
    // Each term costs its characters plus 2. Terms of 18 characters cost 20, so 400 of them reach
    // 8,000 and the next one stops the loop; terms of 5 characters hit the count of 500 first.
    const std::size_t cost = core::count_chars(term) + 2;
    // The first term is accepted whatever its length. A term that does not fit ends the selection,
    // so shorter ones after it are not tried.
    if (!selected.empty() && total + cost > kMaxCost) break;
    selected.push_back(term);
    seen.insert(term);
    total += cost;
    if (selected.size() == kMaxTerms) break;
  }
  return selected;
}

nlohmann::json text_turn(std::string_view role, std::string_view text) {
  return {{"role", role}, {"content", {{{"type", "input_text"}, {"text", text}}}}};
}

// Accepts a string, an array of part objects or a single object, and reports blank text as no text
// so that the caller can try elsewhere.
std::optional<std::string> text_at(const nlohmann::json& value) {
  if (value.is_string()) {
    const std::string_view text = core::trim_white_space(value.get_ref<const std::string&>());
    if (!text.empty()) return std::string(text);
    return std::nullopt;
  }
  if (value.is_array()) {
    std::string joined;
    bool any = false;
    for (const nlohmann::json& element : value) {
      // Parts arrive already trimmed and are joined without a separator, so " ab " and "c" give
      // "abc". Elements that are not objects with text are skipped.
      if (auto part = json_object_text(element)) {
        joined += *part;
        any = true;
      }
    }
    const std::string_view text = core::trim_white_space(joined);
    if (any && !text.empty()) return std::string(text);
    return std::nullopt;
  }
  return json_object_text(value);
}

}  // namespace

// Applying this twice changes nothing, so the transcription and the request builder can both call
// it.
std::string fun_asr_flash_model(std::string_view model) {
  const std::string_view trimmed = core::trim_white_space(model);
  return std::string(trimmed.empty() ? kDefaultModel : trimmed);
}

std::string fun_asr_flash_model_label(std::string_view model) { return "阿里云语音识别模型 " + std::string(model); }

std::string fun_asr_flash_failure_message(std::string_view model, unsigned status) {
  return fmt::format("{} 请求失败: HTTP {}", fun_asr_flash_model_label(model), status);
}

nlohmann::json build_fun_asr_flash_request(std::string_view wav, std::string_view model,
                                           const std::vector<std::string>& terms) {
  nlohmann::json messages = nlohmann::json::array();
  // Without usable terms the two context turns are left out and the audio is the only message.
  if (const auto selected = select_terms(terms); !selected.empty()) {
    std::string context(kContextLead);
    for (std::size_t i = 0; i < selected.size(); ++i) {
      if (i > 0) context += "、";
      context += selected[i];
    }
    messages.push_back(text_turn("assistant", kAcknowledgement));
    messages.push_back(text_turn("user", context));
  }
  const std::string data_url = "data:audio/wav;base64," + core::base64_encode(wav);
  messages.push_back({{"role", "user"}, {"content", {{{"type", "input_audio"}, {"input_audio", {{"data", data_url}}}}}}});
  return {{"input", {{"messages", std::move(messages)}}},
          {"model", fun_asr_flash_model(model)},
          {"parameters", {{"format", "wav"}, {"sample_rate", "16000"}}}};
}

std::uint64_t fun_asr_flash_timeout_secs(std::string_view wav) {
  // The size test comes first because the later reads reach byte 31. Offsets 24 and 28 hold the
  // sample rate and the byte rate of a plain 44-byte WAV header; the byte rate must not be zero,
  // as it is the divisor below.
  const bool header = wav.size() > 44 && wav.starts_with("RIFF") && wav.substr(8, 4) == "WAVE" &&
                      le32(wav, 24) != 0 && le32(wav, 28) != 0;
  // Without a usable header the whole buffer is counted at 32,000 bytes per second, which is
  // 16-bit mono at 16 kHz.
  const double seconds = header ? static_cast<double>(wav.size() - 44) / le32(wav, 28)
                                : static_cast<double>(wav.size()) / 32000.0;
  // A 1,920,044-byte file at 32,000 bytes per second lasts 60 s and gets 80 s. Recordings up to 10
  // s get the minimum of 30 s.
  return std::max<std::uint64_t>(static_cast<std::uint64_t>(std::ceil(seconds)) + 20, 30);
}

std::optional<std::string> json_object_text(const nlohmann::json& value) {
  if (!value.is_object()) return std::nullopt;
  for (const char* key : {"text", "content", "output_text"}) {
    auto found = value.find(key);
    if (found == value.end() || !found->is_string()) continue;
    const std::string_view text = core::trim_white_space(found->get_ref<const std::string&>());
    // The first key holding a string decides, even when it is blank: an empty "text" beside a
    // filled "content" gives nothing. A key with another type is passed over.
    if (text.empty()) return std::nullopt;
    return std::string(text);
  }
  return std::nullopt;
}

Result<std::string> extract_fun_asr_flash_text(const nlohmann::json& answer) {
  static const char* const kPointers[] = {"/output/text",
                                          "/output/sentence/text",
                                          "/output/result/text",
                                          "/output/transcripts/0/text",
                                          "/output/choices/0/message/content",
                                          "/choices/0/message/content"};
  // The first place with non-blank text wins, so the order of the pointers matters. The contains
  // test is needed because at() throws for a missing path.
  for (const char* pointer : kPointers) {
    const nlohmann::json::json_pointer at(pointer);
    if (!answer.contains(at)) continue;
    if (auto text = text_at(answer.at(at))) return std::move(*text);
  }
  return fail(std::string(kNoText));
}

// The parameters are taken by value, so they live in the coroutine and stay valid across its
// suspensions.
asio::awaitable<Result<std::string>> transcribe_fun_asr_flash(DashScopeRest rest, std::string api_key,
                                                              std::string model, std::string wav,
                                                              std::vector<std::string> terms) {
  model = fun_asr_flash_model(model);
  const std::string label = fun_asr_flash_model_label(model);
  const std::string body = build_fun_asr_flash_request(wav, model, terms).dump();
  const std::uint64_t limit_secs = fun_asr_flash_timeout_secs(wav);
  const std::chrono::seconds limit(limit_secs);
  log::info(kLogTarget,
            "[AliyunFunASRFlash] request_start model={} audio_bytes={} base64_bytes={} context_terms={} timeout_secs={}",
            model, wav.size(), (wav.size() + 2) / 3 * 4, terms.size(), limit_secs);

  const net::HttpClientSets& clients = rest.clients ? *rest.clients : net::http_clients();
  std::shared_ptr<net::HttpClient> client = clients.http_client_for_provider("qwen");
  net::HttpRequest request{.method = "POST",
                           .url = rest.base + std::string(kFlashPath),
                           .headers = {{"Authorization", "Bearer " + api_key},
                                       {"Content-Type", "application/json"},
                                       {"X-DashScope-SSE", "disable"}},
                           .body = body};
  // The same limit applies separately to the head and to the body, so a slow answer can take up to
  // about twice that time.
  auto head = co_await core::runtime::timeout(limit, client->send_streaming(std::move(request)));
  if (!head) co_return fail(label + " 请求超时");
  if (!*head) {
    // A timeout raised by the HTTP client gets the same words as the limit running out here.
    if (head->error().is_timeout()) co_return fail(label + " 请求超时");
    co_return fail(label + " 请求失败: " + net::redact_error_urls(head->error().message()));
  }
  net::HttpBodyStream& stream = **head;
  log::info(kLogTarget, "[AliyunFunASRFlash] http_response status={}", stream.head().status);
  // Any status outside 200 to 299 ends the call before the body is read; only the status reaches
  // the message.
  if (stream.head().status < 200 || stream.head().status > 299) {
    co_return fail(fun_asr_flash_failure_message(model, stream.head().status));
  }
  auto read = co_await core::runtime::timeout(limit, stream.read_all());
  if (!read) co_return fail(label + " 读取响应超时");
  if (!*read) co_return fail(label + " 响应解析失败: " + net::redact_error_urls(read->error().message()));
  nlohmann::json answer;
  try {
    // This parse throws on bad JSON, and the catch turns that into an ordinary failure result.
    answer = nlohmann::json::parse(**read);
  } catch (const nlohmann::json::parse_error& error) {
    co_return fail(label + " 响应解析失败: " + error.what());
  }
  co_return extract_fun_asr_flash_text(answer);
}

}  // namespace orvane::asr::cloud
