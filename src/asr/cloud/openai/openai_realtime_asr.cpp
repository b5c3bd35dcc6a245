/*
 * Streams 16 kHz audio to a realtime transcription WebSocket and turns the server's events into
 * interim texts, one final text or a failure. openai_realtime_asr_connect opens the socket and
 * completes the session handshake before it hands out a client. The caller then sends audio,
 * commits it with finish_audio and reads outcomes through receive_final_text, which passes text
 * messages to handle. The members share `closed_`: once set, it refuses further audio and turns
 * the commit and the closing handshake into no-ops.
 */
#include "asr/cloud/openai/openai_realtime_asr.h"

#include <utility>
#include <vector>

#include "asr/cloud/log_target.h"
#include "asr/cloud/realtime/realtime_messages.h"
#include "asr/cloud/stream_rules.h"
#include "audio/pcm/resample.h"
#include "config/asr/services/openai_realtime_asr_config.h"
#include "core/runtime/time.h"
#include "core/text.h"
#include "log/log.h"
#include "net/url_parts.h"

namespace orvane::asr::cloud {

namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using net::WebSocketMessage;

// Applies to each of the two setup waits separately, not to their sum.
constexpr auto kSetupLimit = 10s;

const RealtimeServiceNames kOpenAiRealtimeNames{.endpoint = "OpenAI Realtime", .asr = "OpenAI Realtime ASR", .status_with_reason = true};


}  // namespace

std::string openai_realtime_ws_url(std::string_view endpoint) {
  const std::string base = ws_scheme_endpoint(endpoint);
  auto query = net::url_query(base);
  // The outer level fails when the URL cannot be split; the inner one is empty when there is no
  // query. In the first case the text is patched by hand, and left alone if it already holds
  // "intent=".
  if (!query) {
    if (base.find("intent=") != std::string::npos) return base;
    return base + (base.find('?') == std::string::npos ? "?" : "&") + "intent=transcription";
  }
  net::FormPairs pairs = net::form_urldecode(query->value_or(""));
  // Existing values are dropped so that `intent` appears once, and the model travels in the
  // session update instead. "?model=a&x=1" becomes "?x=1&intent=transcription".
  std::erase_if(pairs, [](const auto& pair) { return pair.first == "intent" || pair.first == "model"; });
  pairs.emplace_back("intent", "transcription");
  return net::with_url_query(base, net::form_urlencode(pairs)).value_or(base);
}

std::string openai_realtime_close_reason(const std::optional<net::CloseFrame>& frame) {
  if (!frame || core::is_blank(frame->reason)) return "connection closed";
  return std::string(core::trim_white_space(frame->reason));
}

OpenAiRealtimeAsrClient::OpenAiRealtimeAsrClient(std::unique_ptr<RealtimeSocket> socket) : socket_(std::move(socket)) {}

// Reads until the named event arrives. The loop has no time limit of its own, so callers wrap it
// in a timeout, and `type` must stay valid while it is suspended.
asio::awaitable<Result<void>> OpenAiRealtimeAsrClient::wait_for_setup_event(std::string_view type) {
  for (;;) {
    net::WsReceived received = co_await socket_->receive();
    if (!received) co_return fail("OpenAI Realtime ASR WebSocket 错误: " + received.error().message);
    // A successful receive without a message means that the stream has ended, as opposed to a
    // transport error.
    if (!*received) {
      closed_ = true;
      co_return fail("OpenAI Realtime ASR 连接已关闭");
    }
    WebSocketMessage& message = **received;
    if (message.kind == WebSocketMessage::Kind::close) {
      closed_ = true;
      co_return fail("OpenAI Realtime ASR 连接被关闭: " + openai_realtime_close_reason(message.close));
    }
    if (message.kind == WebSocketMessage::Kind::ping) {
      // Setup reads the socket directly, so pings that arrive meanwhile have to be answered here.
      co_await socket_->answer_ping(std::move(message.data));
      continue;
    }
    if (message.kind != WebSocketMessage::Kind::text) continue;
    auto event = read_openai_realtime_event(message.data);
    if (!event) co_return fail(std::string(kOpenAiRealtimeParseFailed) + event.error());
    if (event->type == type) co_return Result<void>{};
    if (event->type == "error") co_return fail("OpenAI Realtime ASR error: " + openai_realtime_error_text(event->error));
    log::debug(kLogTarget, "[OpenAIRealtimeASR] Ignoring setup event: {}", event->type);
  }
}

asio::awaitable<Result<void>> OpenAiRealtimeAsrClient::send_audio(std::span<const std::int16_t> samples) {
  if (closed_) co_return fail("OpenAI Realtime ASR stream is closed");
  // An empty chunk succeeds without setting `audio_sent_`, so it cannot cause a commit of nothing.
  if (samples.empty()) co_return Result<void>{};
  // The service is fed 24 kHz audio, a ratio of 3 to 2: 160 input samples become about 240.
  const std::vector<std::int16_t> upsampled = audio::resample_linear_i16(samples, 16000, 24000);
  OpenAiRealtimeClientEvent event{.type = "input_audio_buffer.append", .audio = pcm_base64(upsampled)};
  if (auto sent = co_await openai_realtime_send_message(socket_->stream(), std::move(event)); !sent) co_return sent;
  audio_sent_ = true;
  co_return Result<void>{};
}

asio::awaitable<Result<void>> OpenAiRealtimeAsrClient::finish_audio() {
  // Without audio sent there is nothing to commit, and that counts as success.
  if (closed_ || !audio_sent_) co_return Result<void>{};
  OpenAiRealtimeClientEvent commit{.type = "input_audio_buffer.commit"};
  co_return co_await openai_realtime_send_message(socket_->stream(), std::move(commit));
}

// Updates the running texts and returns an outcome when there is something to report; none means
// that the event yields nothing.
std::optional<AsrOutcome> OpenAiRealtimeAsrClient::handle(const OpenAiServerEvent& event) {
  const std::string& type = event.type;
  if (type == "conversation.item.input_audio_transcription.delta") {
    const std::string piece = event.delta ? *event.delta : event.transcript.value_or("");
    if (core::is_blank(piece)) return std::nullopt;
    partial_text_ += piece;
    // Interims carry the whole partial text, not the latest piece: the deltas "he" and "llo" give
    // "he", then "hello". The second value is the length of the committed text in characters, not
    // bytes.
    return AsrInterim{partial_text_, core::count_chars(committed_text_)};
  }
  if (type == "conversation.item.input_audio_transcription.completed") {
    // The completed transcript is preferred to the collected deltas, which serve as the text when
    // the event has none.
    const std::string segment = event.transcript ? *event.transcript : std::exchange(partial_text_, {});
    committed_text_ += segment;
    // The first completed segment ends the stream: send_audio fails from here on.
    closed_ = true;
    return AsrFinal{std::string(core::trim_white_space(committed_text_))};
  }
  if (type == "error") {
    closed_ = true;
    return AsrServiceFailure{openai_realtime_error_text(event.error)};
  }
  // These events are expected and pass silently; other unhandled types leave a debug line.
  if (type != "session.created" && type != "session.updated" && type != "input_audio_buffer.committed" &&
      type != "input_audio_buffer.cleared") {
    log::debug(kLogTarget, "[OpenAIRealtimeASR] Ignoring server event: {}", type);
  }
  return std::nullopt;
}

asio::awaitable<AsrOutcome> OpenAiRealtimeAsrClient::receive_final_text() {
  // The handler captures `this`, so the client must stay alive until the await below has finished.
  const RealtimeTextHandler on_text = [this](std::string_view text) -> Result<std::optional<AsrOutcome>> {
    auto event = read_openai_realtime_event(text);
    if (!event) return fail(std::string(kOpenAiRealtimeParseFailed) + event.error());
    return handle(*event);
  };
  co_return co_await read_realtime_outcome(*socket_, kOpenAiRealtimeNames, "[OpenAIRealtimeASR]", closed_, on_text);
}

asio::awaitable<Result<void>> OpenAiRealtimeAsrClient::close() {
  // Skipped once the stream has ended, which also makes a second close harmless.
  if (!closed_) co_await socket_->send_close_and_drain(kCloseLimit);
  closed_ = true;
  co_return Result<void>{};
}

asio::awaitable<Result<std::unique_ptr<OpenAiRealtimeAsrClient>>> openai_realtime_asr_connect(
    OpenAiRealtimeConnect connect) {
  std::string endpoint(core::trim_white_space(connect.endpoint));
  // Removes one trailing slash, so an endpoint of just "/" ends up empty and takes the default
  // below.
  if (endpoint.ends_with('/')) endpoint.pop_back();
  if (endpoint.empty()) endpoint = *config::default_openai_realtime_asr_config().endpoint;
  const OpenAiRealtimeClientEvent update = openai_realtime_session_update(connect.model, connect.language);
  const std::string url = openai_realtime_ws_url(endpoint);
  auto request = realtime_ws_handshake(url, {{"Authorization", "Bearer " + connect.api_key}}, kOpenAiRealtimeNames);
  if (!request) co_return fail(request.error());
  log::info(kLogTarget, "[OpenAIRealtimeASR] Connecting to OpenAI realtime transcription endpoint");
  auto socket = co_await connect_realtime_socket(std::move(*request), kOpenAiRealtimeNames, std::move(connect.network));
  if (!socket) co_return fail(socket.error());
  auto client = std::make_unique<OpenAiRealtimeAsrClient>(std::move(*socket));

  // The order is fixed: wait for the created session, send the configuration, then wait for its
  // confirmation, so that the caller cannot send audio to an unconfigured session. The outer
  // result is empty on a timeout; the inner one carries the server's or socket's error. An early
  // return destroys the client together with its socket.
  auto created = co_await core::runtime::timeout(kSetupLimit, client->wait_for_setup_event("session.created"));
  if (!created) co_return fail("OpenAI Realtime ASR 会话初始化超时");
  if (!*created) co_return fail(created->error());
  auto configuration = net::WebSocketMessage::text_message(openai_realtime_event_json(update));
  if (auto sent = co_await client->socket().send_worded(std::move(configuration), kSendLimit,
                                                        "OpenAI Realtime ASR 发送会话配置超时",
                                                        "OpenAI Realtime ASR 发送会话配置失败: ");
      !sent) {
    co_return fail(sent.error());
  }
  auto updated = co_await core::runtime::timeout(kSetupLimit, client->wait_for_setup_event("session.updated"));
  if (!updated) co_return fail("OpenAI Realtime ASR 等待会话配置确认超时");
  if (!*updated) co_return fail(updated->error());
  log::info(kLogTarget, "[OpenAIRealtimeASR] Session configured with transcription model: {}", update.session->model);
  co_return std::move(client);
}

}  // namespace orvane::asr::cloud
