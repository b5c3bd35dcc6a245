/*
 * Carries a live recognition session over a member socket, and supplies the send functions that
 * batch transcription uses as well. Audio goes out through send_audio, finish_audio marks its end,
 * and receive_final_text turns incoming frames into one outcome per call. The final result also
 * leaves its model time and correction in the client, to be collected afterwards with the take
 * methods.
 */
#include "asr/cloud/member/member_client.h"

#include "asr/cloud/pcm_bytes.h"

namespace orvane::asr::cloud {

namespace {

namespace asio = boost::asio;

const std::string kMemberInterrupted = "Member ASR 连接在转写完成前中断，请重试";

bool is_result_type(const std::string& type) { return type == "final" || type == "result"; }

}  // namespace

std::optional<AsrCorrection> member_correction_pair(const MemberWsMessage& message) {
  if (!message.original_text || !message.corrected_text) return std::nullopt;
  return AsrCorrection{*message.original_text, *message.corrected_text};
}

asio::awaitable<Result<void>> send_member_audio_bytes(RealtimeSocket& socket, std::string bytes) {
  net::WebSocketMessage frame = net::WebSocketMessage::binary_message(std::move(bytes));
  auto sent = co_await socket.send(std::move(frame));
  if (!sent) co_return fail("发送音频失败: " + sent.error().message);
  co_return Result<void>{};
}

asio::awaitable<Result<void>> send_member_end_signal(RealtimeSocket& socket) {
  net::WebSocketMessage frame = net::WebSocketMessage::text_message(std::string(kMemberEndSignal));
  auto sent = co_await socket.send(std::move(frame));
  if (!sent) co_return fail("发送结束信号失败: " + sent.error().message);
  co_return Result<void>{};
}

asio::awaitable<void> send_member_close(RealtimeSocket& socket, std::optional<net::CloseFrame> frame) {
  net::WebSocketMessage closing = net::WebSocketMessage::close_message(std::move(frame));
  (void)co_await socket.send(std::move(closing));
}

OrvaneMemberAsrClient::OrvaneMemberAsrClient(MemberConnection connection)
    : session_id_(std::move(connection.session_id)), socket_(std::move(connection.socket)) {}

// The samples are turned into an owned byte string before the send starts, so the span is not
// needed while the socket is writing.
asio::awaitable<Result<void>> OrvaneMemberAsrClient::send_audio(std::span<const std::int16_t> samples) {
  co_return co_await send_member_audio_bytes(*socket_, pcm_le_bytes(samples));
}

asio::awaitable<Result<void>> OrvaneMemberAsrClient::finish_audio() {
  co_return co_await send_member_end_signal(*socket_);
}

// Each call returns at the first outcome, so the caller has to call again after an interim text
// until it gets a final one or a failure. No time limit is applied here.
asio::awaitable<AsrOutcome> OrvaneMemberAsrClient::receive_final_text() {
  for (;;) {
    auto received = co_await socket_->receive();
    if (!received) co_return AsrServiceFailure{"WebSocket 错误: " + received.error().message};
    if (!*received || (*received)->kind == net::WebSocketMessage::Kind::close) co_return AsrServiceFailure{kMemberInterrupted};
    const net::WebSocketMessage& frame = **received;
    if (frame.kind != net::WebSocketMessage::Kind::text) continue;
    auto message = read_member_ws_message(frame.data);
    // A message that cannot be read is passed over, and the session goes on.
    if (!message) continue;
    if (message->type == "error") co_return AsrServiceFailure{message->message.value_or("")};
    if (!is_result_type(message->type)) continue;
    if (message->is_final.value_or(false)) {
      // Both extras are set before the final text is returned, so they are there when the caller
      // sees it. A final message without them clears older values.
      model_ms_ = message->timings ? message->timings->model_ms : std::nullopt;
      correction_ = member_correction_pair(*message);
      co_return AsrFinal{message->text.value_or("")};
    }
    // A partial result without text gives the caller nothing to show, so reading continues.
    if (message->text) co_return AsrInterim{std::move(*message->text), 0};
  }
}

// Taking empties the field, so a second call returns nothing until another final result arrives.
std::optional<std::uint64_t> OrvaneMemberAsrClient::take_model_ms() { return std::exchange(model_ms_, std::nullopt); }

std::optional<AsrCorrection> OrvaneMemberAsrClient::take_correction() {
  return std::exchange(correction_, std::nullopt);
}

// The view points into the client's own string and must not be used after the client is gone.
std::optional<std::string_view> OrvaneMemberAsrClient::session_id() const {
  if (!session_id_) return std::nullopt;
  return std::string_view(*session_id_);
}

asio::awaitable<Result<void>> OrvaneMemberAsrClient::close() {
  const net::CloseFrame normal{1000, ""};
  co_await send_member_close(*socket_, normal);
  // Success is returned whatever happened, because send_member_close drops the outcome of its
  // send.
  co_return Result<void>{};
}

asio::awaitable<Result<std::unique_ptr<AsrStream>>> member_asr_open_stream(MemberConnect connect) {
  auto connection = co_await member_asr_connect(std::move(connect));
  if (!connection) co_return fail(connection.error());
  co_return std::unique_ptr<AsrStream>(std::make_unique<OrvaneMemberAsrClient>(std::move(*connection)));
}

// The coroutine owns the client through its parameter, so the socket stays alive until the close
// frame has been dealt with.
asio::awaitable<void> close_member_asr_client(std::unique_ptr<OrvaneMemberAsrClient> client) {
  co_await send_member_close(client->socket(), std::nullopt);
}

}  // namespace orvane::asr::cloud
