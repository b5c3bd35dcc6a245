/*
 * Runs one speech recognition session over a WebSocket. volcengine_asr_connect performs the
 * handshake with retries and spawns a task that takes over the socket; two channels link it to the
 * client, one for outgoing frames and one for the events read. The configuration is queued before
 * the client is handed out, so it precedes all audio. Callers then use send_audio, finish_audio,
 * receive_final_text until it yields a final text or a failure, and close. sequence_ numbers the
 * outgoing frames, accumulated_text_ gathers the transcript between reads, and closed_ marks a
 * session that is over.
 */
#include "asr/cloud/volcengine/volcengine_client.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>

#include "asr/cloud/log_target.h"
#include "asr/cloud/retrying_ws_connect.h"
#include "asr/cloud/stream_rules.h"
#include "asr/cloud/volcengine/volcengine_hints.h"
#include "core/base64.h"
#include "core/random.h"
#include "core/runtime/runtime.h"
#include "core/runtime/task_waits.h"
#include "core/runtime/time.h"
#include "core/text.h"
#include "core/uuid.h"
#include "log/log.h"
#include "net/transport_errors.h"

namespace orvane::asr::cloud {

namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kConfigAckLimit = 5s;
constexpr auto kCloseGrace = 100ms;

const std::string kVolcengineInterrupted = "Volcengine ASR 连接在转写完成前中断，请重试";

bool is_agent_plan(const VolcengineCredentials& auth) { return std::holds_alternative<VolcengineAgentPlanKey>(auth); }

// "wss://host[:port]" without a trailing slash.
std::string_view endpoint_base_of(std::string_view endpoint) {
  while (endpoint.ends_with('/')) endpoint.remove_suffix(1);
  return endpoint;
}

// The authority part of a ws(s) URL: what the Host header carries.
std::string host_authority(std::string_view url) {
  const std::size_t scheme = url.find("://");
  std::string_view rest = scheme == std::string_view::npos ? url : url.substr(scheme + 3);
  return std::string(rest.substr(0, rest.find('/')));
}

std::string generate_websocket_key() {
  // The WebSocket handshake requires 16 random bytes in base64, fresh for each connection.
  return core::base64_encode(core::random_bytes(16));
}

std::string logid_of(const net::HttpHeaders& headers) {
  std::string logid = net::find_header(headers, "X-Tt-Logid").value_or("");
  // The value goes into a log line, so one with control or non-ASCII bytes is replaced by an empty
  // string. Bytes from 0x80 fail the test whether char is signed or not.
  const bool visible = std::ranges::all_of(logid, [](char c) { return c >= 0x20 && c < 0x7f; });
  return visible ? logid : std::string();
}

bool has_indefinite_utterance(const VolcengineAsrResult& result) {
  // A result without an utterance list counts as settled, and its text is then accumulated.
  return result.utterances &&
         std::ranges::any_of(*result.utterances, [](const VolcengineUtterance& u) { return !u.definite; });
}

}  // namespace

std::string volcengine_asr_ws_url(const VolcengineCredentials& auth, std::string_view model,
                                  std::string_view endpoint_base) {
  const std::string_view path = is_agent_plan(auth) ? "/api/v3/plan/sauc/" : "/api/v3/sauc/";
  const std::string_view resource = model == "bigmodel_nostream" ? "bigmodel_nostream" : "bigmodel_async";
  return fmt::format("{}{}{}", endpoint_base_of(endpoint_base), path, resource);
}

std::string volcengine_asr_ws_url(const VolcengineCredentials& auth, const config::VolcengineAsrConfig& section) {
  // An endpoint of blanks counts as unset and selects the default.
  const bool custom = section.endpoint && !core::trim_white_space(*section.endpoint).empty();
  const std::string_view base = custom ? core::trim_white_space(*section.endpoint) : kDefaultVolcengineEndpoint;
  return volcengine_asr_ws_url(auth, section.model, base);
}

net::HttpHeaders volcengine_auth_headers(const VolcengineCredentials& auth) {
  if (const auto* legacy = std::get_if<VolcengineAppIdAccessToken>(&auth)) {
    return {{"X-Api-App-Key", legacy->app_id}, {"X-Api-Access-Key", legacy->access_token}};
  }
  if (const auto* key = std::get_if<VolcengineApiKey>(&auth)) return {{"X-Api-Key", key->key}};
  // Both kinds of key travel in the same header; what tells a plan key apart is the URL path.
  return {{"X-Api-Key", std::get<VolcengineAgentPlanKey>(auth).key}};
}

std::string volcengine_config_request(const std::optional<std::string>& hotwords, bool streaming) {
  nlohmann::ordered_json request = {{"model_name", "bigmodel"}, {"enable_itn", true},      {"enable_punc", true},
                                    {"enable_ddc", true},       {"show_utterances", true}, {"enable_nonstream", !streaming}};
  // Without hotwords the key is left out altogether instead of being sent empty.
  if (hotwords) request["corpus"] = {{"context", *hotwords}};
  const nlohmann::ordered_json body = {
      {"user", {{"uid", "orvane"}}},
      {"audio", {{"format", "pcm"}, {"codec", "raw"}, {"rate", 16000}, {"bits", 16}, {"channel", 1}}},
      {"request", std::move(request)}};
  // dump() throws on strings that are not valid UTF-8, so the hotwords must be valid before they
  // get here.
  return body.dump();
}

VolcengineAsrClient::VolcengineAsrClient(core::runtime::ScopedTask<void> io_task, VolcengineFrameQueue frame_queue,
                                         VolcengineReaderEvents responses,
                                         std::shared_ptr<std::atomic<bool>> connection_alive, bool streaming)
    : io_task_(std::move(io_task)),
      frame_queue_(std::move(frame_queue)),
      responses_(std::move(responses)),
      connection_alive_(std::move(connection_alive)),
      streaming_(streaming) {}

Result<void> VolcengineAsrClient::queue_frame(std::span<const std::int16_t> samples, bool last) {
  // The flag is shared with the socket task. Checking it first reports a lost connection even
  // while the queue would still accept frames.
  if (!connection_alive_->load()) return fail("WebSocket connection lost");
  std::string frame = encode_volcengine_audio_samples(sequence_, samples, last);
  if (!frame_queue_.try_send(VolcengineQueueItem{std::move(frame)})) return fail("WebSocket connection lost");
  // The number advances only once a frame is queued, so a failed send leaves no gap. If the
  // configuration took n, the first audio frame takes n+1. The last frame does not advance it, so
  // no audio may follow.
  if (!last) ++sequence_;
  return {};
}

Result<void> VolcengineAsrClient::send_config(const std::string& request) {
  // The configuration shares the counter with the audio frames and takes the first number, so it
  // has to be sent exactly once and before them.
  std::string frame = encode_volcengine_frame(sequence_, VolcengineMessageType::full_client_request, request, false);
  log::debug(kLogTarget, "[VolcengineASR] Sending config: payload_bytes={} compressed_bytes={}", request.size(),
             frame.size());
  if (!frame_queue_.try_send(VolcengineQueueItem{std::move(frame)})) return fail("WebSocket connection lost");
  ++sequence_;
  return {};
}

asio::awaitable<Result<void>> VolcengineAsrClient::await_config_ack() {
  for (;;) {
    auto event = co_await core::runtime::recv_async(responses_);
    // No event means the channel has ended: the socket task is gone and no answer can come.
    if (!event) co_return fail("Reader task ended before config acknowledged");
    if (auto* response = std::get_if<VolcengineServerResponse>(&*event)) {
      if (is_volcengine_success_code(response->code)) {
        log::debug(kLogTarget, "[VolcengineASR] Config acknowledged (code={})", response->code);
        co_return Result<void>{};
      }
      log::warn(kLogTarget, "[VolcengineASR] Config error: code={}, message={}", response->code,
                net::redact_provider_error(response->message));
      co_return fail(volcengine_code_message(response->code, response->message));
    }
    if (auto* failure = std::get_if<VolcengineFrameError>(&*event)) {
      // The service's own error frame refuses the configuration: say so now
      // rather than after the wait runs out.
      if (failure->service_code) {
        log::warn(kLogTarget, "[VolcengineASR] Config refused: code={}, message={}", *failure->service_code,
                  net::redact_provider_error(failure->message));
        co_return fail(failure->message);
      }
      // A frame error without a service code is a reply that could not be read, not a refusal. The
      // wait goes on, bounded by the limit the caller sets around this coroutine.
      log::warn(kLogTarget, "[VolcengineASR] Parse error during config ack: {}", failure->message);
      continue;
    }
    if (std::holds_alternative<VolcengineClosed>(*event)) co_return fail("WebSocket closed during config");
    co_return fail("WebSocket error during config: " + std::get<VolcengineSocketError>(*event).message);
  }
}

asio::awaitable<Result<void>> VolcengineAsrClient::send_audio(std::span<const std::int16_t> samples) {
  if (closed_) co_return fail("Stream is closed");
  // An empty chunk succeeds without using up a sequence number.
  if (samples.empty()) {
    log::debug(kLogTarget, "[VolcengineASR] Skipping empty audio chunk");
    co_return Result<void>{};
  }
  // Success means the frame is queued, not that it has been written; a later socket error shows up
  // in receive_final_text.
  co_return queue_frame(samples, false);
}

asio::awaitable<Result<void>> VolcengineAsrClient::finish_audio() {
  if (closed_) co_return Result<void>{};
  log::debug(kLogTarget, "[VolcengineASR] Flushing stream (sending final packet)");
  // closed_ stays false, because the result still has to be read after the last frame.
  co_return queue_frame({}, true);
}

asio::awaitable<AsrOutcome> VolcengineAsrClient::receive_final_text() {
  if (closed_) co_return AsrServiceFailure{kVolcengineInterrupted};
  for (;;) {
    // Two layers: an empty outer value means the time ran out, an empty inner one that the channel
    // has ended. The limit starts anew for each event, so it bounds silence and not the whole
    // session.
    auto waited = co_await core::runtime::timeout(kReadLimit, core::runtime::recv_async(responses_));
    if (!waited) {
      log::warn(kLogTarget, "[VolcengineASR] Read timeout ({}s)", 10);
      // From here on send_audio and receive_final_text fail at once, and close() returns without
      // doing anything.
      closed_ = true;
      co_return AsrError{"WebSocket read timeout (10s)"};
    }
    if (!*waited) {
      closed_ = true;
      co_return AsrServiceFailure{kVolcengineInterrupted};
    }
    VolcengineReaderEvent& event = **waited;
    if (std::holds_alternative<VolcengineClosed>(event)) {
      log::info(kLogTarget, "[VolcengineASR] WebSocket closed by server");
      closed_ = true;
      co_return AsrServiceFailure{kVolcengineInterrupted};
    }
    if (auto* error = std::get_if<VolcengineSocketError>(&event)) {
      log::warn(kLogTarget, "[VolcengineASR] WebSocket error: {}", net::redact_provider_error(error->message));
      // closed_ is left false here and in the failures below, so a later close() still goes
      // through its full shutdown.
      co_return AsrError{"WebSocket error: " + error->message};
    }
    if (auto* failure = std::get_if<VolcengineFrameError>(&event)) {
      log::warn(kLogTarget, "[VolcengineASR] Failed to parse response: {}", failure->message);
      co_return AsrError{"Failed to parse response: " + failure->message};
    }
    auto& response = std::get<VolcengineServerResponse>(event);
    if (!is_volcengine_success_code(response.code)) {
      log::warn(kLogTarget, "[VolcengineASR] Error response: {} - {}", response.code, net::redact_provider_error(response.message));
      co_return AsrServiceFailure{volcengine_code_message(response.code, response.message)};
    }
    if (response.result && !response.result->text.empty()) {
      std::string& text = response.result->text;
      log::debug(kLogTarget, "[VolcengineASR] Transcription result: {} chars", core::count_chars(text));
      if (has_indefinite_utterance(*response.result)) {
        // A non-streaming text replaces the one held, so keeping the interim is harmless. A
        // streaming text is appended once settled, and storing its interim as well would put the
        // same words in twice.
        if (!streaming_) accumulated_text_ = text;
        co_return AsrInterim{std::move(text), 0};
      }
      // Streaming results "abc" and then "de", both settled, give "abcde". Non-streaming results
      // "ab" and then "abc" give "abc", because each replaces the one before.
      if (streaming_ && !accumulated_text_.empty()) {
        accumulated_text_ += text;
      } else {
        accumulated_text_ = std::move(text);
      }
      log::debug(kLogTarget, "[VolcengineASR] Accumulated text: {} chars", core::count_chars(accumulated_text_));
    }
    // Checked after the text is merged, since the last package may carry text of its own.
    if (response.is_last_package) {
      log::debug(kLogTarget, "[VolcengineASR] Received last package (protocol_sequence={})",
                 response.protocol_sequence ? fmt::to_string(*response.protocol_sequence) : "None");
      // The exchange hands the text over and leaves the buffer empty. The final text is empty if
      // no response carried any.
      co_return AsrFinal{std::exchange(accumulated_text_, {})};
    }
  }
}

asio::awaitable<Result<void>> VolcengineAsrClient::close() {
  if (closed_) co_return Result<void>{};
  log::debug(kLogTarget, "[VolcengineASR] Closing stream");
  (void)frame_queue_.try_send(VolcengineQueueItem{});
  // The item queued just before carries no frame. The pause gives the socket task time to work
  // through its queue before abort() cuts it off.
  co_await core::runtime::sleep(kCloseGrace);
  io_task_.abort();
  closed_ = true;
  co_return Result<void>{};
}

asio::awaitable<Result<std::unique_ptr<VolcengineAsrClient>>> volcengine_asr_connect(VolcengineConnect connect) {
  core::runtime::Runtime& runtime = core::runtime::Runtime::require_current("volcengine_asr_connect");
  const core::Clock& clock = runtime.clock();
  const auto started = clock.now_monotonic();
  log::info(kLogTarget, "[VolcengineASR] Connecting to {}", connect.endpoint);

  std::string reqid, connect_id;  // of the latest attempt
  // Called for each attempt, so every try has its own ids and WebSocket key. It writes reqid and
  // connect_id by reference; they must outlive the retry loop, and afterwards they name the
  // attempt that connected.
  auto prepare = [&](int) -> asio::awaitable<Result<WsAttempt>> {
    reqid = core::uuid_v4();
    connect_id = core::uuid_v4();
    net::WsHandshakeRequest request{.uri = connect.endpoint, .headers = volcengine_auth_headers(connect.auth)};
    request.headers.push_back({"X-Api-Resource-Id", "volc.seedasr.sauc.duration"});
    request.headers.push_back({"X-Api-Request-Id", reqid});
    request.headers.push_back({"X-Api-Connect-Id", connect_id});
    request.headers.push_back({"Host", host_authority(connect.endpoint)});
    request.headers.push_back({"Upgrade", "websocket"});
    request.headers.push_back({"Connection", "Upgrade"});
    request.headers.push_back({"Sec-WebSocket-Key", generate_websocket_key()});
    request.headers.push_back({"Sec-WebSocket-Version", "13"});
    for (const net::HttpHeader& header : request.headers) {
      // A line break inside a value would end the header early. A key pasted with a trailing
      // newline therefore fails here, before anything is sent.
      if (header.value.find_first_of("\r\n") != std::string::npos) co_return fail("invalid HTTP header value");
    }
    co_return WsAttempt{.target = std::move(request),
                        .start_log_extra = fmt::format(" reqid={} connect_id={}", reqid, connect_id)};
  };
  auto describe_failure = [](const net::WsConnectError& error) {
    // A refusal means the server answered the handshake, so its reply explains the failure;
    // otherwise there is only the transport's error text to translate.
    std::string message = error.refusal ? volcengine_handshake_rejection_message(error)
                                        : humanize_volcengine_connect_error(error.message);
    // Built before message is moved out in the next statement. The log gets the raw error with its
    // URLs masked, while the caller sees the readable message.
    std::string detail = fmt::format("raw={} user_message={}", net::redact_error_urls(error.message), message);
    return WsAttemptFailure{.message = std::move(message), .log_detail = std::move(detail)};
  };
  RetryingWsConnect attempts{.tag = "[VolcengineASR]",
                             .refresh_reason = "volcengine_asr_reqwest_ws_retry",
                             .prepare = prepare,
                             .describe_failure = describe_failure,
                             .network = connect.network};
  auto connection = co_await retrying_ws_connect(std::move(attempts));
  if (!connection) co_return fail(connection.error());
  log::info(kLogTarget, "[VolcengineASR] Connected, status: {}, X-Tt-Logid: {}, reqid: {}, connect_id: {}",
            connection->reply.status, logid_of(connection->reply.headers), reqid, connect_id);

  // Unbounded, so queueing a frame never has to wait for the socket.
  auto [frame_tx, frame_rx] = core::runtime::unbounded_channel<VolcengineQueueItem>();
  auto [event_tx, event_rx] = core::runtime::unbounded_channel<VolcengineReaderEvent>();
  // Starts as true because queue_frame refuses to send otherwise; client and task hold the same
  // flag.
  auto alive = std::make_shared<std::atomic<bool>>(true);
  core::runtime::ScopedTask<void> io_task{
      runtime.spawn(volcengine_io_task(std::move(connection->stream), std::move(frame_rx), std::move(event_tx), alive))};
  auto client = std::make_unique<VolcengineAsrClient>(std::move(io_task), std::move(frame_tx), std::move(event_rx),
                                                      alive, connect.streaming);

  if (connect.streaming) {
    log::info(kLogTarget, "[VolcengineASR] Mode: {}, hotwords limit: {}", "streaming (bigmodel_async)", "100 tokens");
  } else {
    log::info(kLogTarget, "[VolcengineASR] Mode: {}, hotwords limit: {}", "non-streaming (bigmodel_nostream)",
              "5000 words");
  }
  log::info(kLogTarget, "[VolcengineASR] Hotwords: provided={} bytes={}", connect.hotwords.has_value(),
            connect.hotwords ? connect.hotwords->size() : 0);
  if (auto sent = client->send_config(volcengine_config_request(connect.hotwords, connect.streaming)); !sent) {
    co_return fail(sent.error());
  }
  log::info(kLogTarget, "[VolcengineASR] Configuration sent, reqid: {}, next_seq: {}", reqid, client->next_sequence());

  // The endpoint text decides here, not connect.streaming. Where the wait is skipped, a refused
  // configuration surfaces later through receive_final_text.
  if (connect.endpoint.find("bigmodel_async") != std::string::npos) {
    log::info(kLogTarget, "[VolcengineASR] Using bigmodel_async endpoint, skipping config ACK wait");
  } else {
    // The outer result tells whether the limit was kept, the inner one whether the service
    // accepted the configuration. Either failure returns without handing out the client, which is
    // destroyed with this coroutine.
    auto acknowledged = co_await core::runtime::timeout(kConfigAckLimit, client->await_config_ack());
    if (!acknowledged) co_return fail("配置确认超时");
    if (!*acknowledged) co_return fail(acknowledged->error());
  }
  log::info(kLogTarget, "[VolcengineASR] Session ready in {:.2f}s",
            std::chrono::duration<double>(clock.now_monotonic() - started).count());
  co_return std::move(client);
}

}  // namespace orvane::asr::cloud
