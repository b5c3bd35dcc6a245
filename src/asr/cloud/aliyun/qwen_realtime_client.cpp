/*
 * Runs one speech recognition session over DashScope's realtime WebSocket, from the handshake to
 * the final transcript. aliyun_qwen_asr_connect opens the socket, waits for session.created, sends
 * session.update and waits for session.updated before it hands out the client. Audio is then
 * appended chunk by chunk, finish_audio ends the input, and receive_final_text gathers transcripts
 * until session.finished. These steps share closed_: once it is set, sending audio fails,
 * finishing and closing do nothing, and reading reports a closed stream.
 */
#include "asr/cloud/aliyun/qwen_realtime_client.h"

#include <fmt/format.h>

#include <chrono>
#include <utility>

#include "asr/cloud/aliyun/aliyun_endpoints.h"
#include "asr/cloud/aliyun/dashscope_handshake.h"
#include "asr/cloud/aliyun/qwen_realtime_messages.h"
#include "asr/cloud/log_target.h"
#include "asr/cloud/pcm_bytes.h"
#include "asr/cloud/retrying_ws_connect.h"
#include "asr/cloud/stream_rules.h"
#include "core/base64.h"
#include "core/runtime/runtime.h"
#include "core/runtime/time.h"
#include "core/text.h"
#include "core/uuid.h"
#include "log/log.h"
#include "net/redaction.h"
#include "net/transport_errors.h"

namespace orvane::asr::cloud {

namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using net::WebSocketMessage;

// Each setup wait has its own limit, so the two can add up to 10 seconds on top of connecting and
// sending the update.
constexpr auto kSessionCreatedLimit = 5s;
constexpr auto kSessionUpdatedLimit = 5s;


}  // namespace

// Holds what differs between the two setup waits, which share the loop in wait_for. The members
// are views, so the text behind them must outlive the wait; both users pass literals.
struct AliyunQwenAsrClient::SetupWait {
  std::string_view type;
  std::string_view ended;         // the connection ended during the wait
  std::string_view error_prefix;  // "<prefix>: code - message"
  std::string_view done_log;
};

std::string serialize_client_event(const QwenClientEvent& event) {
  // The ordered type keeps `event_id` and `type` at the front. The id is made afresh on each call,
  // so the same event serialised twice carries two ids.
  nlohmann::ordered_json json = {{"event_id", "evt_" + core::uuid_v4()}, {"type", event.type}};
  if (event.session) json["session"] = *event.session;
  if (event.audio) json["audio"] = *event.audio;
  return json.dump();
}

nlohmann::ordered_json qwen_session_config(const std::optional<std::string>& language,
                                           const std::optional<std::string>& corpus, bool server_vad) {
  // Starts as an object because a default JSON value is null: with neither language nor corpus,
  // `{}` is sent.
  nlohmann::ordered_json transcription = nlohmann::ordered_json::object();
  if (language) transcription["language"] = *language;
  if (corpus && !corpus->empty()) transcription["corpus"] = {{"text", *corpus}};
  // Without server VAD the key is still sent, with an explicit null. finish_audio relies on the
  // same flag to decide whether it must commit the audio itself.
  nlohmann::ordered_json turn_detection = nullptr;
  if (server_vad) turn_detection = {{"silence_duration_ms", 800}, {"threshold", 0.2}, {"type", "server_vad"}};
  return {{"modalities", {"text"}},
          {"input_audio_format", "pcm"},
          {"sample_rate", 16000},
          {"input_audio_transcription", std::move(transcription)},
          {"turn_detection", std::move(turn_detection)},
          {"heartbeat", true}};
}

// Keeps transcripts and error texts out of the debug log by giving the type and size alone.
// `{"type":"error"}` becomes "type=error bytes=16", and valid JSON without a string `type` becomes
// "type=unknown".
std::string describe_server_event(std::string_view text) {
  // The false argument turns off exceptions: malformed text gives a discarded value, which the
  // next line tests.
  const auto value = nlohmann::json::parse(text, nullptr, false);
  if (value.is_discarded()) return fmt::format("type=unparseable bytes={}", text.size());
  std::string type = "unknown";
  if (value.is_object()) {
    if (auto found = value.find("type"); found != value.end() && found->is_string()) type = found->get<std::string>();
  }
  return fmt::format("type={} bytes={}", type, text.size());
}

// The first match wins, so a text with both "403" and "timeout" is reported as refused access. The
// search respects case, hence the two spellings of timeout. Text that matches nothing gets the
// general connection message.
std::string aliyun_http_status_message(std::string_view error_text) {
  const auto has = [error_text](std::string_view word) { return error_text.find(word) != std::string_view::npos; };
  if (has("401") || has("Unauthorized")) return "阿里云语音识别鉴权失败，请检查 API Key 是否正确";
  if (has("403") || has("Forbidden")) return "阿里云语音识别拒绝访问，请检查 API Key、模型权限或服务开通状态";
  if (has("429") || has("Too Many Requests")) return "阿里云语音识别请求过于频繁或额度受限，请稍后重试";
  if (has("timeout") || has("Timeout") || has("超时")) return "阿里云语音识别连接超时，请检查网络";
  if (has("DNS") || has("resolve")) return "阿里云语音识别域名解析失败，请检查网络";
  if (has("Server error:")) return "阿里云语音识别服务返回错误，请检查模型权限或稍后重试";
  return "阿里云语音识别连接失败，请检查网络后重试";
}

AliyunQwenAsrClient::AliyunQwenAsrClient(std::unique_ptr<RealtimeSocket> socket, std::string model, bool server_vad)
    : socket_(std::move(socket)), model_(std::move(model)), server_vad_(server_vad) {}

// The session update, audio, commit and finish events all pass through here, so kSendLimit applies
// to each of them.
asio::awaitable<Result<void>> AliyunQwenAsrClient::send_event(const QwenClientEvent& event) {
  auto frame = WebSocketMessage::text_message(serialize_client_event(event));
  co_return co_await socket_->send_explained(std::move(frame), kSendLimit);
}

asio::awaitable<Result<void>> AliyunQwenAsrClient::send_audio(std::span<const std::int16_t> samples) {
  if (closed_) co_return fail("Stream is closed");
  if (samples.empty()) {
    log::debug(kLogTarget, "[AliyunASR] Skipping empty audio chunk");
    co_return Result<void>{};
  }
  // Raised before the send, so an append that fails still counts as audio for finish_audio. Empty
  // chunks have returned above and do not raise it.
  audio_sent_ = true;
  // Each 16-bit sample takes two bytes: 1600 samples, a tenth of a second at 16000 Hz, make 3200
  // bytes and 4268 characters of padded Base64.
  const std::string bytes = pcm_le_bytes(samples);
  log::debug(kLogTarget, "[AliyunASR] Converting {} samples to {} bytes for transmission", samples.size(),
             bytes.size());
  const QwenClientEvent append{.type = "input_audio_buffer.append", .audio = core::base64_encode(bytes)};
  co_return co_await send_event(append);
}

asio::awaitable<Result<void>> AliyunQwenAsrClient::finish_audio() {
  // Reports success on a closed stream and leaves it to receive_final_text to say why the stream
  // ended.
  if (closed_) co_return Result<void>{};
  // With server VAD no commit is sent. Without it the client must end the buffer itself, and does
  // so once at least one non-empty chunk was passed to send_audio.
  if (!server_vad_ && audio_sent_) {
    log::debug(kLogTarget, "[AliyunASR] Sending input_audio_buffer.commit");
    const QwenClientEvent commit{.type = "input_audio_buffer.commit"};
    // A failed commit ends the call, so session.finish is not sent after it.
    if (auto committed = co_await send_event(commit); !committed) co_return committed;
  }
  log::debug(kLogTarget, "[AliyunASR] Sending session.finish");
  const QwenClientEvent finish{.type = "session.finish"};
  // closed_ stays false here, because the remaining transcripts and session.finished are still to
  // be read.
  co_return co_await send_event(finish);
}

void AliyunQwenAsrClient::note_closed(std::optional<std::string> reason) {
  // An absent reason leaves an earlier one in place instead of erasing it.
  if (reason) close_reason_ = std::move(reason);
  closed_ = true;
}

// Reads until there is one outcome to return: the transcript, a service failure or a connection
// error. Closed connections are first recorded through note_closed, and the next turn of the loop
// builds the error, so they share one exit.
asio::awaitable<AsrOutcome> AliyunQwenAsrClient::receive_final_text() {
  for (;;) {
    if (closed_) {
      // The reason is used up by the first report; a further call falls back to "connection
      // closed".
      std::optional<std::string> reason = std::exchange(close_reason_, std::nullopt);
      const std::string why = reason && !core::is_blank(*reason) ? *reason : "connection closed";
      co_return AsrError{"Aliyun realtime stream closed before session.finished: " + why};
    }
    // The limit covers a single read, and any message, even an ignored one, starts it again. The
    // result has three layers: the timeout outside, then the transport error, then an optional
    // that is empty when the connection has ended.
    auto waited = co_await core::runtime::timeout(kReadLimit, socket_->receive());
    if (!waited) {
      log::warn(kLogTarget, "[AliyunASR] WebSocket read timeout ({}s), closing connection", kReadLimit.count());
      // After this, send_audio fails and close returns without sending a close frame.
      closed_ = true;
      co_return AsrError{fmt::format("WebSocket read timeout ({}s)", kReadLimit.count())};
    }
    if (!*waited) {
      log::error(kLogTarget, "[AliyunASR] WebSocket error: {}", net::redact_provider_error(waited->error().message));
      co_return AsrError{"WebSocket error: " + waited->error().message};
    }
    std::optional<WebSocketMessage>& message = **waited;
    if (!message) {
      note_closed("connection ended before session finished");
      continue;
    }
    if (message->kind == WebSocketMessage::Kind::close) {
      if (!message->close) {
        log::warn(kLogTarget, "[AliyunASR] WebSocket closed before session finished");
        note_closed("connection closed before session finished");
      } else if (core::is_blank(message->close->reason)) {
        log::info(kLogTarget, "[AliyunASR] WebSocket closed: code={}", ws_close_code_name(message->close->code));
        // Passes no text, so unless a reason was noted earlier the error ends in "connection
        // closed".
        note_closed(std::nullopt);
      } else {
        const std::string code = ws_close_code_name(message->close->code);
        log::warn(kLogTarget, "[AliyunASR] WebSocket closed by server: code={}, reason={}", code,
                  net::redact_provider_error(message->close->reason));
        note_closed(fmt::format("code={}, reason={}", code, message->close->reason));
      }
      continue;
    }
    if (message->kind != WebSocketMessage::Kind::text) continue;  // pings are answered by the connection

    log::debug(kLogTarget, "[AliyunASR] Received event: {}", describe_server_event(message->data));
    auto event = read_qwen_event(message->data);
    // An unreadable event ends the recognition here, whereas the setup waits skip it and read on.
    if (!event) co_return AsrError{event.error()};
    const std::string& type = event->type;
    if (type == "conversation.item.input_audio_transcription.completed") {
      if (event->transcript) {
        // Completed transcripts are joined in order of arrival with no separator: "你好" and then
        // "世界" give "你好世界".
        accumulated_text_ += *event->transcript;
        log::debug(kLogTarget, "[AliyunASR] Accumulated text so far: {} chars", core::count_chars(accumulated_text_));
      }
    } else if (type == "conversation.item.input_audio_transcription.delta" || type == "response.audio_transcript.delta") {
      // interim text is not kept
    } else if (type == "input_audio_buffer.speech_started") {
      log::debug(kLogTarget, "[AliyunASR] Speech started detected by VAD");
    } else if (type == "session.finished") {
      log::info(kLogTarget, "[AliyunASR] Session finished event received: {}, total accumulated text: {} chars", type,
                core::count_chars(accumulated_text_));
      closed_ = true;
      // The text is moved out and the member left empty. If no transcript came, this is still a
      // final result, with an empty string.
      co_return AsrFinal{std::exchange(accumulated_text_, {})};
    } else if (type == "error") {
      // An error event without an `error` object gives nothing to report, so reading goes on.
      if (event->error) {
        const std::string code = event->error->code.value_or("unknown");
        const std::string text = event->error->message.value_or("Unknown error");
        log::error(kLogTarget, "[AliyunASR] Error: {} - {}", code, net::redact_provider_error(text));
        // A type of its own lets the caller tell a failure reported by the service from the
        // AsrError used for connection trouble.
        co_return AsrServiceFailure{code + ": " + text};
      }
    } else {
      log::debug(kLogTarget, "[AliyunASR] Ignoring event: {}", type);
    }
  }
}

asio::awaitable<Result<void>> AliyunQwenAsrClient::close() {
  if (closed_) co_return Result<void>{};
  log::info(kLogTarget, "[AliyunASR] Closing stream");
  co_await socket_->send_close(kCloseLimit);
  // Set once the close frame has been dealt with, so a second call returns at once and later audio
  // is refused.
  closed_ = true;
  co_return Result<void>{};
}

// Has no time limit of its own and would wait as long as the socket does, so
// aliyun_qwen_asr_connect wraps both uses in a timeout.
asio::awaitable<Result<void>> AliyunQwenAsrClient::wait_for(const SetupWait& wait) {
  for (;;) {
    auto received = co_await socket_->receive();
    if (!received) co_return fail("WebSocket error: " + received.error().message);
    std::optional<WebSocketMessage>& message = *received;
    if (!message) co_return fail(std::string(wait.ended));
    if (message->kind == WebSocketMessage::Kind::close) {
      // The server's own reason, when it gives one, becomes the error text unchanged; the fixed
      // sentence below covers a close without one.
      if (message->close && !message->close->reason.empty()) co_return fail(message->close->reason);
      co_return fail("连接被服务器关闭");
    }
    if (message->kind != WebSocketMessage::Kind::text) continue;
    log::debug(kLogTarget, "[AliyunASR] Received event: {}", describe_server_event(message->data));
    auto event = read_qwen_event_strict(message->data);
    // Text that the strict reader refuses is skipped, so the wait can still succeed on a later
    // message.
    if (!event) continue;
    if (event->type == "error") {
      if (!event->error) continue;
      co_return fail(fmt::format("{}: {} - {}", wait.error_prefix, event->error->code.value_or("unknown"),
                                 event->error->message.value_or("Unknown error")));
    }
    // Other event types are logged and passed over, so the awaited one need not come first.
    if (event->type == wait.type) {
      log::info(kLogTarget, "{}", wait.done_log);
      co_return Result<void>{};
    }
    log::debug(kLogTarget, "[AliyunASR] Ignoring event: {}", event->type);
  }
}

asio::awaitable<Result<void>> AliyunQwenAsrClient::wait_for_session_created() {
  // Static storage keeps the reference that wait_for holds valid across its suspensions.
  static constexpr SetupWait kCreated{"session.created", "连接在会话建立前关闭", "Server error",
                                      "[AliyunASR] Session created"};
  co_return co_await wait_for(kCreated);
}

asio::awaitable<Result<void>> AliyunQwenAsrClient::wait_for_session_updated() {
  static constexpr SetupWait kUpdated{"session.updated", "连接在会话更新前关闭", "Session update error",
                                      "[AliyunASR] Session updated, ready for audio"};
  co_return co_await wait_for(kUpdated);
}

asio::awaitable<Result<void>> AliyunQwenAsrClient::send_session_update(const std::optional<std::string>& language,
                                                                       const std::optional<std::string>& corpus) {
  // Without a subtag the log says "auto" and qwen_session_config leaves out the `language` key.
  const std::optional<std::string> subtag = primary_language_subtag(language);
  const bool with_corpus = corpus && !corpus->empty();
  const QwenClientEvent update{.type = "session.update", .session = qwen_session_config(subtag, corpus, server_vad_)};
  log::debug(kLogTarget, "[AliyunASR] Sending session.update: language={} corpus_chars={} vad={}",
             subtag.value_or("auto"), with_corpus ? core::count_chars(*corpus) : 0, server_vad_);
  // Success means that the message went out; the service's acceptance is learned from
  // wait_for_session_updated.
  if (auto sent = co_await send_event(update); !sent) co_return sent;
  log::info(kLogTarget, "[AliyunASR] Session configured with model: {}", model_);
  co_return Result<void>{};
}

asio::awaitable<Result<std::unique_ptr<AliyunQwenAsrClient>>> aliyun_qwen_asr_connect(QwenConnect connect) {
  const core::Clock& clock = core::runtime::Runtime::require_current("aliyun_qwen_asr_connect").clock();
  // Taken before the first connection attempt, so the "Session ready" time includes retries and
  // both setup waits.
  const auto started = clock.now_monotonic();
  std::string model = qwen_realtime_model(connect.model);
  // An address that already has a query, such as one ending in "?a=1", gets "&model="; one without
  // gets "?model=".
  const std::string url = connect.url + (connect.url.find('?') != std::string::npos ? "&model=" : "?model=") + model;
  log::info(kLogTarget, "[AliyunASR] Connecting to {}", url);

  // Builds the handshake request for an attempt. The captured `url` and `connect` live in this
  // coroutine's frame, which stays alive while the retrying connect is awaited.
  auto prepare = [&url, &connect](int) -> asio::awaitable<Result<WsAttempt>> {
    auto request = dashscope_handshake(url, connect.api_key, true);
    if (!request) co_return fail(request.error());
    co_return WsAttempt{.target = std::move(*request)};
  };
  auto describe_failure = [](const net::WsConnectError& error) {
    // The transport's text is reduced to one of the fixed user messages, and the log detail is
    // built from that same message instead of the raw error.
    std::string message = aliyun_http_status_message(net::redact_error_urls(error.message));
    return WsAttemptFailure{.message = message, .log_detail = "error=" + message};
  };
  RetryingWsConnect attempts{.tag = "[AliyunASR]",
                             .refresh_reason = "aliyun_asr_reqwest_ws_retry",
                             .prepare = prepare,
                             .describe_failure = describe_failure,
                             .network = connect.network};
  auto connection = co_await retrying_ws_connect(std::move(attempts));
  if (!connection) co_return fail(connection.error());
  log::info(kLogTarget, "[AliyunASR] Connected, response status: {} {}", connection->reply.status,
            net::reason_phrase(connection->reply.status));

  // The client takes over the socket here, so each failed return below destroys both together.
  auto client = std::make_unique<AliyunQwenAsrClient>(std::make_unique<RealtimeSocket>(std::move(connection->stream)),
                                                      std::move(model), connect.server_vad);
  // The outer result tells of the timeout and the inner one of the wait's own error, so both are
  // tested before the session is configured.
  auto created = co_await core::runtime::timeout(kSessionCreatedLimit, client->wait_for_session_created());
  if (!created) co_return fail("会话初始化超时");
  if (!*created) co_return fail(created->error());
  if (auto configured = co_await client->send_session_update(connect.language, connect.corpus); !configured) {
    co_return fail(configured.error());
  }
  // The client is handed out after this confirmation, so the caller's first audio chunk meets a
  // configured session.
  auto updated = co_await core::runtime::timeout(kSessionUpdatedLimit, client->wait_for_session_updated());
  if (!updated) co_return fail("等待会话配置确认超时");
  if (!*updated) co_return fail(updated->error());
  log::info(kLogTarget, "[AliyunASR] Session ready in {:.2f}s",
            std::chrono::duration<double>(clock.now_monotonic() - started).count());
  co_return std::move(client);
}

}  // namespace orvane::asr::cloud
