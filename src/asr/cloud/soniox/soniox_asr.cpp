/*
 * Runs a realtime transcription session with Soniox over a WebSocket. Connecting sends a JSON
 * configuration as the first message; audio then goes out as binary frames and control messages as
 * text. Replies pass through read_step into accumulate_soniox_tokens, which grows the transcript
 * and yields an interim text, a final one, a service failure or nothing. Sending and reading share
 * `closed_`: once it is set by close, by the end of the connection or by an outcome other than an
 * interim, audio is refused while keepalive and finish succeed without sending.
 */
#include "asr/cloud/soniox/soniox_asr.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <unordered_set>

#include "asr/cloud/log_target.h"
#include "asr/cloud/pcm_bytes.h"
#include "asr/cloud/stream_rules.h"
#include "asr/speech_providers.h"
#include "config/asr/services/soniox_asr_config.h"
#include "core/runtime/runtime.h"
#include "core/runtime/time.h"
#include "core/text.h"
#include "log/log.h"
#include "net/error_redaction.h"

namespace orvane::asr::cloud {

namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using net::WebSocketMessage;

constexpr std::size_t kSonioxMaxTerms = 500;
constexpr std::size_t kMaxTermChars = 10000;
constexpr std::size_t kFinishSilenceSamples = 3200;  // 200 ms at 16 kHz

const RealtimeServiceNames kSonioxNames{.endpoint = "Soniox", .asr = "Soniox ASR", .status_with_reason = false};


// Applying it twice does no harm: soniox_asr_connect resolves the model for its log, and
// build_soniox_config does so again.
std::string model_or_default(std::string_view model) {
  const std::string_view chosen = core::trim_white_space(model);
  return std::string(chosen.empty() ? kSonioxDefaultModel : chosen);
}

// "zh-CN" -> "zh", "EN_us" -> "en"; none for blanks and "auto".
std::optional<std::string> soniox_language_hint(const std::optional<std::string>& language) {
  if (!language) return std::nullopt;
  const std::string lowered = core::unicode_lower(core::trim_white_space(*language));
  if (lowered.empty() || lowered == "auto") return std::nullopt;
  // Without a separator find_first_of gives npos, and substr then keeps the whole text. A text
  // that starts with a separator has an empty head and is passed on whole.
  const std::string_view head = std::string_view(lowered).substr(0, lowered.find_first_of("-_"));
  return head.empty() ? lowered : std::string(head);
}

// Distinct trimmed terms within 500 entries and 10,000 characters; a term
// that does not fit is skipped and a later, shorter one may still fit.
std::vector<std::string> soniox_context_terms(const std::vector<std::string>& hotwords) {
  std::vector<std::string> kept;
  std::unordered_set<std::string> seen;
  std::size_t total = 0;
  bool truncated = false;
  for (const std::string& hotword : hotwords) {
    std::string term = core::trimmed(hotword);
    // The term is recorded as seen before the limits are checked, so a repeat of one that did not
    // fit is skipped as a duplicate.
    if (term.empty() || !seen.insert(term).second) continue;
    const std::size_t chars = core::count_chars(term);
    // Reaching the limit exactly is allowed: with 9,990 characters kept, a term of 20 is skipped,
    // but a later one of 10 still goes in.
    if (kept.size() >= kSonioxMaxTerms || total + chars > kMaxTermChars) {
      truncated = true;
      continue;
    }
    total += chars;
    kept.push_back(std::move(term));
  }
  if (truncated) {
    log::warn(kLogTarget, "[SonioxASR] Truncated context terms to {} entries / {} chars", kept.size(), total);
  }
  return kept;
}

// Needs `error_code.text` to be set, which the caller checks first. Blank parts are left out along
// with their punctuation, so a code and a message alone read "code: message".
std::string soniox_error_text(const SonioxResponse& response) {
  std::string text = *response.error_code.text;
  if (non_blank(response.error_type)) text += " " + *response.error_type;
  if (non_blank(response.error_message)) text += ": " + *response.error_message;
  if (non_blank(response.request_id)) text += " (request_id: " + *response.request_id + ")";
  return text;
}

std::string optional_ms(const std::optional<std::uint64_t>& value) {
  return value ? fmt::format("Some({})", *value) : std::string("None");
}

}  // namespace

std::string soniox_endpoint(const std::optional<std::string>& configured) {
  if (non_blank(configured)) return core::trimmed(*configured);
  // Relies on the default configuration having an endpoint set.
  return *config::default_soniox_asr_config().endpoint;
}

std::string build_soniox_config(std::string_view api_key, std::string_view model,
                                const std::optional<std::string>& language, const std::vector<std::string>& hotwords) {
  // The audio fields have to match what send_audio puts on the wire: little-endian 16-bit samples,
  // neither resampled nor mixed there, so callers must hand over 16 kHz mono.
  nlohmann::ordered_json config{{"api_key", api_key},
                                {"model", model_or_default(model)},
                                {"audio_format", "pcm_s16le"},
                                {"sample_rate", 16000},
                                {"num_channels", 1},
                                {"enable_endpoint_detection", true},
                                {"max_endpoint_delay_ms", 500}};
  // The braces make a one-element array, as in ["zh"]. Without a hint or terms the key is left out
  // altogether.
  if (auto hint = soniox_language_hint(language)) config["language_hints"] = {*hint};
  if (auto terms = soniox_context_terms(hotwords); !terms.empty()) config["context"] = {{"terms", std::move(terms)}};
  return config.dump();
}

// Final tokens are appended to the transcript for good, while pending ones are rebuilt from each
// response and so replace the previous guess. After a final "Hello", a pending " wor" reports
// "Hello wor"; a final " world" in the next response then gives "Hello world".
std::optional<AsrOutcome> accumulate_soniox_tokens(SonioxTranscript& transcript, const SonioxResponse& response) {
  // Checked before the tokens, so a response with an error leaves the transcript as it was.
  if (response.error_code.text) return AsrServiceFailure{soniox_error_text(response)};
  if (response.final_audio_proc_ms || response.total_audio_proc_ms) {
    log::debug(kLogTarget, "[SonioxASR] audio_progress final_ms={} total_ms={}", optional_ms(response.final_audio_proc_ms),
               optional_ms(response.total_audio_proc_ms));
  }
  std::string pending;
  bool finalized = false;
  bool endpoint = false;
  for (const SonioxToken& token : response.tokens) {
    // These two tokens are control marks and must not end up in the text.
    if (token.text == "<fin>") {
      finalized = true;
    } else if (token.text == "<end>") {
      endpoint = true;
    } else if (!token.text.empty()) {
      (token.is_final ? transcript.final_text : pending) += token.text;
    }
  }
  std::string current = transcript.final_text + pending;
  // Ends the session even if nothing was recognised, in which case the final text is empty.
  // Pending words still count towards it.
  if (finalized || response.finished) return AsrFinal{core::trimmed(current)};
  // An unchanged text is reported again only when an endpoint mark came with it; an empty one is
  // not reported.
  if (current.empty() || (current == transcript.last_reported_text && !endpoint)) return std::nullopt;
  transcript.last_reported_text = current;
  // The second value tells where the settled part ends: a final "Hello" with a pending " wor"
  // gives 5.
  return AsrInterim{std::move(current), core::count_chars(transcript.final_text)};
}

SonioxAsrClient::SonioxAsrClient(std::unique_ptr<RealtimeSocket> socket, const core::Clock& clock)
    : socket_(std::move(socket)), clock_(clock), last_send_at_(clock.now_monotonic()) {}

asio::awaitable<Result<void>> SonioxAsrClient::send_frame(WebSocketMessage frame, std::string_view timed_out,
                                                          std::string_view failed_prefix) {
  auto sent = co_await socket_->send_worded(std::move(frame), kSendLimit, timed_out, failed_prefix);
  // Only a successful send moves the idle mark that send_keepalive measures from. Audio, control
  // messages and keepalives all pass through here.
  if (sent) last_send_at_ = clock_.now_monotonic();
  co_return sent;
}

asio::awaitable<Result<void>> SonioxAsrClient::send_text(std::string text, std::string_view timed_out,
                                                         std::string_view failed_prefix) {
  co_return co_await send_frame(WebSocketMessage::text_message(std::move(text)), timed_out, failed_prefix);
}

// Has to go out before any audio; soniox_asr_connect sees to that by sending it before handing the
// client over.
asio::awaitable<Result<void>> SonioxAsrClient::send_config(std::string config) {
  co_return co_await send_text(std::move(config), "Soniox ASR 发送配置超时", "Soniox ASR 发送配置失败: ");
}

asio::awaitable<Result<void>> SonioxAsrClient::send_audio(std::span<const std::int16_t> samples) {
  if (closed_) co_return fail("Soniox ASR stream is closed");
  // Counts as success without a frame going out, so empty chunks do not put off the next
  // keepalive.
  if (samples.empty()) co_return Result<void>{};
  co_return co_await send_frame(WebSocketMessage::binary_message(pcm_le_bytes(samples)), "Soniox ASR 发送音频超时",
                                "Soniox ASR 发送音频失败: ");
}

asio::awaitable<Result<void>> SonioxAsrClient::send_keepalive(std::chrono::milliseconds idle) {
  // With an idle time of 10 s, a send 4 s ago means nothing is due, while one exactly 10 s ago
  // lets the keepalive out. A closed session reports success, so a reader loop is not stopped by
  // it.
  if (closed_ || clock_.now_monotonic() - last_send_at_ < idle) co_return Result<void>{};
  co_return co_await send_text(R"({"type":"keepalive"})", "Soniox ASR 发送保活消息超时", "Soniox ASR 发送保活消息失败: ");
}

// The order matters: the trailing silence, the finalize request, then the empty message that ends
// the input. The first failure stops the sequence. `closed_` stays unset, as the results are still
// to be read.
asio::awaitable<Result<void>> SonioxAsrClient::finish_audio() {
  if (closed_) co_return Result<void>{};
  const std::vector<std::int16_t> silence(kFinishSilenceSamples, 0);
  if (auto sent = co_await send_audio(silence); !sent) co_return sent;
  if (auto sent = co_await send_text(R"({"type":"finalize"})", "Soniox ASR 发送完成信号超时", "Soniox ASR 发送完成信号失败: ");
      !sent) {
    co_return sent;
  }
  co_return co_await send_text("", "Soniox ASR 发送结束信号超时", "Soniox ASR 发送结束信号失败: ");
}

asio::awaitable<std::optional<SonioxStep>> SonioxAsrClient::read_step(std::chrono::nanoseconds limit) {
  // The result has three layers: nothing at all means the limit ran out, an error means the socket
  // failed, and an empty value inside a success means the connection has ended. They have to be
  // unpacked in that order.
  auto received = co_await socket_->next(limit);
  if (!received) co_return std::nullopt;
  if (!*received) co_return SonioxReadFailure{"Soniox ASR WebSocket 错误: " + received->error().message};
  if (!**received) {
    closed_ = true;
    co_return SonioxEnded{};
  }
  WebSocketMessage& message = ***received;
  switch (message.kind) {
    case WebSocketMessage::Kind::close:
      log::debug(kLogTarget, "[SonioxASR] WebSocket closed: {}", close_frame_debug(message.close));
      closed_ = true;
      co_return SonioxEnded{};
    case WebSocketMessage::Kind::ping:
      // The ping is answered from within the read, so pings are served only while someone is
      // reading the session.
      co_await socket_->answer_ping(std::move(message.data));
      co_return SonioxNothing{};
    case WebSocketMessage::Kind::text:
      break;
    default:
      co_return SonioxNothing{};
  }
  auto response = read_soniox_response(message.data);
  if (!response) co_return SonioxReadFailure{std::string(kSonioxParseFailed) + response.error()};
  std::optional<AsrOutcome> outcome = accumulate_soniox_tokens(transcript_, *response);
  if (!outcome) co_return SonioxNothing{};
  // A final text or a service failure ends the session, so later audio is refused even though the
  // socket has not been closed yet.
  if (!std::holds_alternative<AsrInterim>(*outcome)) closed_ = true;
  co_return std::move(*outcome);
}

// Reads until a step brings an outcome, the end or a failure. Each step gets kReadLimit afresh,
// and a ping or a reply without news starts it again, so it bounds the silence between messages
// and not the whole wait; callers that need a total limit put their own timeout around this.
asio::awaitable<AsrOutcome> SonioxAsrClient::receive_final_text() {
  for (;;) {
    std::optional<SonioxStep> step = co_await read_step(kReadLimit);
    if (!step) step = SonioxReadFailure{"Soniox ASR 读取结果超时"};
    if (auto* outcome = std::get_if<AsrOutcome>(&*step)) co_return std::move(*outcome);
    if (std::holds_alternative<SonioxEnded>(*step)) co_return AsrServiceFailure{interrupted_stream_text(kSonioxNames.asr)};
    if (auto* failure = std::get_if<SonioxReadFailure>(&*step)) {
      log::warn(kLogTarget, "[SonioxASR] next_event failed: {}", net::redact_provider_error(failure->text));
      // Read failures and timeouts are returned as service failures, not as AsrError, so callers
      // word them through their service error text.
      co_return AsrServiceFailure{std::move(failure->text)};
    }
  }
}

asio::awaitable<Result<void>> SonioxAsrClient::close() {
  // Set before the wait, so that a send attempted while the socket drains is already refused.
  closed_ = true;
  co_await socket_->send_close_and_drain(kCloseLimit);
  co_return Result<void>{};
}

asio::awaitable<Result<std::unique_ptr<SonioxAsrClient>>> soniox_asr_connect(SonioxConnect connect) {
  const std::string endpoint = connect.endpoint.empty() ? soniox_endpoint(std::nullopt) : core::trimmed(connect.endpoint);
  const std::string model = model_or_default(connect.model);
  log::info(kLogTarget, "[SonioxASR] Connecting to Soniox realtime endpoint");
  // No extra headers are passed: the API key travels in the configuration message and not in the
  // handshake.
  auto request = realtime_ws_handshake(endpoint, {}, kSonioxNames);
  if (!request) co_return fail(request.error());
  auto socket = co_await connect_realtime_socket(std::move(*request), kSonioxNames, std::move(connect.network));
  if (!socket) co_return fail(socket.error());
  const core::Clock& clock = core::runtime::Runtime::require_current("soniox_asr_connect").clock();
  auto client = std::make_unique<SonioxAsrClient>(std::move(*socket), clock);
  std::string config = build_soniox_config(connect.api_key, model, connect.language, connect.hotwords);
  // If the configuration cannot be sent, the client is destroyed here and the caller gets only the
  // error, so a returned client has had its configuration sent.
  if (auto sent = co_await client->send_config(std::move(config)); !sent) co_return fail(sent.error());
  log::info(kLogTarget, "[SonioxASR] Session configured with model: {}", model);
  co_return std::move(client);
}

}  // namespace orvane::asr::cloud
