/*
 * Recognises a finished recording with ElevenLabs by one of two routes, chosen by the configured
 * model. The HTTP route resamples to 16 kHz, uploads the samples as one multipart form and reads
 * the text from the JSON answer. The other route opens a realtime session, replays the recording
 * at speaking pace while a reader takes in the results, commits, and waits for the final text.
 * Both take their key terms from the request's dictionary. The upload's time limit grows with the
 * length of the audio.
 */
#include "asr/cloud/elevenlabs/elevenlabs_batch.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include "asr/cloud/log_target.h"
#include "asr/cloud/pcm_bytes.h"
#include "asr/cloud/session/paced_replay.h"
#include "asr/cloud/session/stream_reader.h"
#include "asr/cloud/stream_rules.h"
#include "asr/speech_providers.h"
#include "audio/pcm/resample.h"
#include "core/runtime/time.h"
#include "core/text.h"
#include "log/log.h"
#include "net/http_client_set.h"
#include "net/transport_errors.h"

namespace orvane::asr::cloud {

namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;

constexpr auto kBodyLimit = 10s;
constexpr std::string_view kFileFormat = "pcm_s16le_16";

const FinalWaitTexts kFinalWait{
    .timed_out = "ElevenLabs ASR timed out", .service_error = "ElevenLabs ASR error: {}", .failed = "{}"};

// Reads little-endian, from the highest byte down: 00 7D 00 00 gives 0x7D00, or 32000. The cast to
// an unsigned byte keeps values from 0x80 up from being sign-extended. The caller must make sure
// that four bytes are there.
std::uint32_t u32_at(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 4; i-- > 0;) value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
  return value;
}
std::uint16_t u16_at(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) | static_cast<std::uint8_t>(bytes[at + 1]) << 8);
}

// Whole seconds: the larger of 30 and 2 x the audio + 15, rounded up.
std::chrono::seconds request_budget(std::string_view audio) {
  // 10 s of audio gives 2 x 10 + 15 = 35 s; 5 s would give 25 and is raised to 30.
  const double seconds = std::ceil(2 * estimate_audio_duration_secs(audio) + 15);
  return std::chrono::seconds(std::max<long long>(30, static_cast<long long>(seconds)));
}

std::optional<std::string> key_of(const config::ElevenLabsAsrConfig& section) {
  if (!non_blank(section.api_key)) return std::nullopt;
  return std::string(core::trim_white_space(*section.api_key));
}

std::vector<std::string> dictionary_terms(const BatchTranscription& request) {
  std::vector<std::string> terms;
  for (const config::DictionaryEntry& entry : request.dictionary) terms.push_back(entry.term);
  return terms;
}

}  // namespace

std::string elevenlabs_batch_url(std::string_view endpoint) {
  std::string url = http_scheme_endpoint(endpoint);
  // The default endpoint goes through the same conversion, because the realtime session uses that
  // same setting as its address.
  if (url.empty()) url = http_scheme_endpoint(*config::default_elevenlabs_asr_config().endpoint);
  // Cuts the 9 characters of "/realtime", so one configured endpoint serves both routes:
  // "host/x/realtime" becomes "host/x".
  if (url.ends_with("/realtime")) url.resize(url.size() - 9);
  return url;
}

net::FormPairs elevenlabs_batch_form(std::string_view model, const std::optional<std::string>& language,
                                     const std::vector<std::string>& hotwords, std::string_view file_format) {
  net::FormPairs form = {{"model_id", std::string(model)},
                         {"tag_audio_events", "false"},
                         {"no_verbatim", "true"},
                         {"timestamps_granularity", "none"}};
  // A blank format leaves the field out of the form altogether.
  if (const std::string_view format = core::trim_white_space(file_format); !format.empty()) {
    form.emplace_back("file_format", std::string(format));
  }
  if (auto code = primary_language_subtag(language)) form.emplace_back("language_code", *code);
  // One "keyterms" field per term, under the wider batch limits.
  for (std::string& term : elevenlabs_keyterms(hotwords, true)) form.emplace_back("keyterms", std::move(term));
  return form;
}

// For a WAV the length is the data size over the byte rate from its "fmt " chunk. All other input,
// including a WAV whose chunks cannot be read, is taken as 16 kHz mono 16-bit PCM.
double estimate_audio_duration_secs(std::string_view bytes) {
  if (bytes.size() > 43 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WAVE") {
    std::optional<std::uint32_t> data_size;
    std::optional<double> byte_rate;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
      const std::string_view id = bytes.substr(at, 4);
      const std::uint32_t size = u32_at(bytes, at + 4);
      const std::size_t body = at + 8;
      // A chunk that claims more bytes than remain ends the walk. The loop condition keeps `body`
      // within the data, so the subtraction cannot wrap below zero.
      if (size > bytes.size() - body) break;
      if (id == "data") data_size = size;
      if (id == "fmt " && size >= 16) {
        // Sample rate x channels x bits / 8: 16000 x 1 x 16 / 8 = 32000 bytes per second. Starting
        // from a double keeps large header values from overflowing.
        byte_rate = static_cast<double>(u32_at(bytes, body + 4)) * u16_at(bytes, body + 2) * u16_at(bytes, body + 14) / 8;
      }
      // RIFF chunks are padded to an even length: a body of 5 bytes moves on by 8 + 5 + 1 = 14.
      at = body + size + (size % 2);
    }
    if (data_size && byte_rate && *byte_rate > 0) return *data_size / *byte_rate;
  }
  // 16000 samples of 2 bytes make 32000 bytes per second, so 320000 bytes count as 10 s.
  return static_cast<double>(bytes.size()) / 32000.0;
}

asio::awaitable<Result<std::string>> elevenlabs_batch_transcribe(ElevenLabsBatchRequest request) {
  std::string audio = pcm_le_bytes(request.samples);
  const std::string url = elevenlabs_batch_url(request.endpoint);
  net::FormPairs fields = elevenlabs_batch_form(request.model, request.language, request.hotwords, kFileFormat);
  // The time limit, the term count and the logged size are taken now, because `audio` and `fields`
  // are moved into the request below.
  const auto budget = request_budget(audio);
  const auto keyterms = std::ranges::count_if(fields, [](const auto& field) { return field.first == "keyterms"; });
  log::info(kLogTarget, "[ElevenLabsASR] batch_request_start audio_bytes={} keyterms={} timeout_secs={}", audio.size(),
            keyterms, budget.count());

  net::HttpRequest http{.method = "POST", .url = url, .headers = {{"xi-api-key", request.api_key}}};
  http.multipart.push_back(
      {.name = "file", .data = std::move(audio), .file_name = "audio.pcm", .content_type = "application/octet-stream"});
  for (auto& [name, value] : fields) http.multipart.push_back({.name = std::move(name), .data = std::move(value)});

  const std::shared_ptr<net::HttpClient> client = net::http_client_for_provider("elevenlabs");
  // This limit covers the wait for send_streaming; reading the body has its own limit below. An
  // empty outer result means the time ran out, an error in the inner one that the transfer failed.
  auto response = co_await core::runtime::timeout(budget, client->send_streaming(std::move(http)));
  if (!response) co_return fail("ElevenLabs ASR 转写超时");
  // URLs are removed from the error text before it reaches the caller.
  if (!*response) co_return fail(net::redact_error_urls((*response).error().message()));
  net::HttpBodyStream& body = **response;
  log::info(kLogTarget, "[ElevenLabsASR] batch_http_response status={}", body.head().status);
  if (body.head().status < 200 || body.head().status > 299) {
    co_return fail("ElevenLabs ASR 请求失败: HTTP " + std::to_string(body.head().status));
  }
  auto text = co_await core::runtime::timeout(kBodyLimit, body.read_all());
  if (!text) co_return fail("ElevenLabs ASR 响应解析超时");
  if (!*text) co_return fail(net::redact_error_urls((*text).error().message()));
  // Parsing without exceptions: bad JSON comes back as a discarded value, tested next.
  const nlohmann::json answer = nlohmann::json::parse(**text, nullptr, false);
  if (answer.is_discarded()) co_return fail("error decoding response body: expected value");
  // Only a missing `text` or one of another kind is a failure; an empty string is returned as a
  // valid result.
  if (!answer.is_object() || !answer.contains("text") || !answer["text"].is_string()) {
    co_return fail("ElevenLabs ASR 未返回有效文本");
  }
  co_return answer["text"].get<std::string>();
}

asio::awaitable<Result<std::uint64_t>> send_audio_realtime_pace_elevenlabs(ElevenLabsAsrClient& session,
                                                                            std::span<const std::int16_t> samples,
                                                                            std::uint32_t sample_rate) {
  std::string latest_text;  // the session keeps the committed text itself
  // The reader refers to `session` and `latest_text`. Both outlive it, since the replay is awaited
  // here before the function returns.
  const PacedReader read = [&session, &latest_text](std::chrono::nanoseconds budget) {
    return stream_reader_loop(budget, session, latest_text, KeepaliveKind::ElevenLabs);
  };
  co_return co_await send_audio_realtime_pace(session, samples, sample_rate, read);
}

asio::awaitable<Result<CloudTranscript>> transcribe_elevenlabs_http(
    config::ElevenLabsAsrConfig section, BatchTranscription request) {
  log::debug(kLogTarget, "[ElevenLabsASR] Starting batch ASR transcription");
  std::optional<std::string> key = key_of(section);
  if (!key) co_return fail("Please configure ElevenLabs API Key");
  // Declared at this level because `samples` may refer to it, and the upload reads that span after
  // the branch has ended.
  std::vector<std::int16_t> resampled;
  std::span<const std::int16_t> samples = request.samples;
  if (request.sample_rate != 16000) {
    log::debug(kLogTarget, "[ElevenLabsASR] Resampling from {}Hz to 16000Hz for batch ASR", request.sample_rate);
    resampled = audio::resample_linear_i16(request.samples, request.sample_rate, 16000);
    samples = resampled;
  }
  const std::string_view model = core::trim_white_space(section.model);
  // The upload only borrows the samples; `request` and `resampled` stay alive in this coroutine
  // until the transfer has been awaited.
  ElevenLabsBatchRequest upload{.samples = samples,
                                .api_key = std::move(*key),
                                .endpoint = section.endpoint.value_or(""),
                                .model = std::string(model.empty() ? kElevenLabsHttpModel : model),
                                .language = request.language,
                                .hotwords = dictionary_terms(request)};
  auto text = co_await elevenlabs_batch_transcribe(std::move(upload));
  if (!text) co_return fail(text.error());
  co_return CloudTranscript{.text = std::move(*text)};
}

asio::awaitable<Result<CloudTranscript>> transcribe_batch_elevenlabs(
    config::ElevenLabsAsrConfig section, BatchTranscription request) {
  // The trimmed name must match exactly. Other values go to the realtime session, where
  // elevenlabs_realtime_url puts in its own model for a blank one.
  if (core::trim_white_space(section.model) == kElevenLabsHttpModel) {
    co_return co_await transcribe_elevenlabs_http(std::move(section), std::move(request));
  }
  log::debug(kLogTarget, "[ElevenLabsASR] Starting ASR transcription");
  std::optional<std::string> key = key_of(section);
  if (!key) co_return fail("Please configure ElevenLabs API Key");
  ElevenLabsConnect connect{.language = request.language,
                            .api_key = std::move(*key),
                            .endpoint = section.endpoint.value_or(""),
                            .model = section.model,
                            .hotwords = dictionary_terms(request)};
  auto session = co_await elevenlabs_asr_connect(std::move(connect));
  if (!session) co_return fail(session.error());
  auto sent = co_await send_audio_realtime_pace_elevenlabs(**session, request.samples, request.sample_rate);
  if (!sent) co_return fail(sent.error());
  log::debug(kLogTarget, "[ElevenLabsASR] Sent recorded audio in realtime pace: {} samples at 16kHz", *sent);
  // The commit must follow the last audio and precede the wait: the client reports a final text
  // only after finish_audio has succeeded. Segments committed during the replay are kept by the
  // session and are part of that text.
  if (auto finished = co_await (*session)->finish_audio(); !finished) co_return fail(finished.error());
  auto text = co_await wait_for_final_text(**session, kFinalWait);
  if (!text) co_return fail(text.error());
  co_return CloudTranscript{.text = std::move(*text)};
}

}  // namespace orvane::asr::cloud
