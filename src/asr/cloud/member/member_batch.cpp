/*
 * Sends a finished recording through one member session and returns its text with the timing and
 * correction data. transcribe_batch_member connects, sends the audio from a moving offset, then
 * the end signal, and lets collect_results read until a final result, a failure or the deadline.
 * If the service is still buffering, wait_member_ready holds back everything after the first
 * frame. The helpers borrow the socket from the connection held by the calling coroutine, so that
 * connection must outlive them.
 */
#include "asr/cloud/member/member_batch.h"

#include <algorithm>
#include <chrono>

#include "asr/cloud/log_target.h"
#include "asr/cloud/member/member_client.h"
#include "asr/cloud/member/member_messages.h"
#include "core/runtime/runtime.h"
#include "core/text.h"
#include "log/log.h"

namespace orvane::asr::cloud {

namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;

constexpr auto kReadyLimit = 20s;
constexpr auto kResultLimit = 60s;

// Deadlines and waiting times use the current runtime's clock, so this code has to run inside a
// runtime.
const core::Clock& runtime_clock() { return core::runtime::Runtime::require_current("transcribe_batch_member").clock(); }

// Model time and correction are taken from the first counted message that has them.
void keep_first_extras(const MemberWsMessage& message, MemberBatchResult& result) {
  if (!result.model_ms && message.timings) result.model_ms = message.timings->model_ms;
  if (!result.correction) result.correction = member_correction_pair(message);
}

// The text of the final result; its extras go into `result`.
asio::awaitable<Result<std::string>> collect_results(RealtimeSocket& socket, MemberBatchResult& result) {
  const core::Clock& clock = runtime_clock();
  // The limit covers the whole wait, not each message: a partial result after 45 s leaves 15 s for
  // the rest, so steady traffic cannot prolong it.
  const auto deadline = clock.now_monotonic() + kResultLimit;
  std::string text;
  for (;;) {
    const auto left = deadline - clock.now_monotonic();
    if (left <= 0ns) co_return fail("等待识别结果超时");
    auto received = co_await socket.next(left);
    if (!received) co_return fail("等待识别结果超时");
    if (!*received) co_return fail("WebSocket 错误: " + received->error().message);
    // The result has three layers, tested from the outside in: no value is a timeout, then comes a
    // socket error, then an empty message for a closed connection. Only after all three may the
    // frame be read.
    if (!**received || (**received)->kind == net::WebSocketMessage::Kind::close) {
      co_return fail("会员 ASR 连接在转写完成前中断，请重试");
    }
    const net::WebSocketMessage& frame = ***received;
    if (frame.kind != net::WebSocketMessage::Kind::text) continue;
    auto message = read_member_ws_message(frame.data);
    if (!message) {
      log::warn(kLogTarget, "[ASR] OrvaneMember: failed to parse: {}", message.error());
      continue;
    }
    const bool is_final = message->is_final.value_or(false);
    // A "final" message carries one piece of the text, and is_final marks the last piece. "ab"
    // followed by "cd" with is_final returns "abcd".
    if (message->type == "final") {
      keep_first_extras(*message, result);
      if (message->text) text += *message->text;
      if (is_final) co_return text;
    } else if (message->type == "result") {
      log::debug(kLogTarget, "[ASR] OrvaneMember: partial_result chars={} is_final={}",
                 message->text ? core::count_chars(*message->text) : 0, is_final);
      // A "result" message holds the whole text so far, so the last one is returned by itself and
      // nothing is appended.
      if (is_final) {
        keep_first_extras(*message, result);
        co_return message->text.value_or("");
      }
    } else if (message->type == "error") {
      co_return fail("语音识别错误: " + message->message.value_or(""));
    } else if (message->type != "connected" && message->type != "ready" && message->type != "buffering_ready" &&
               message->type != "pong") {
      log::debug(kLogTarget, "[ASR] OrvaneMember: unknown message type: {}", message->type);
    }
  }
}

}  // namespace

asio::awaitable<Result<void>> wait_member_ready(RealtimeSocket& socket) {
  const core::Clock& clock = runtime_clock();
  const auto deadline = clock.now_monotonic() + kReadyLimit;
  for (;;) {
    const auto left = deadline - clock.now_monotonic();
    if (left <= 0ns) co_return fail("等待语音识别服务就绪超时");
    auto received = co_await socket.next(left);
    if (!received) co_return fail("等待语音识别服务就绪超时");
    if (!*received) co_return fail("读取语音识别服务就绪消息失败: " + received->error().message);
    if (!**received) co_return fail("WebSocket 意外关闭（等待语音识别服务就绪）");
    MemberReadinessStep step = member_readiness_message(***received, false);
    if (auto* error = std::get_if<MemberReadinessError>(&step)) co_return fail(std::move(error->message));
    // Any step that is neither an error nor readiness goes round again with the time that is left.
    if (std::holds_alternative<MemberReadiness>(step)) co_return Result<void>{};
  }
}

asio::awaitable<Result<MemberBatchResult>> transcribe_batch_member(MemberConnect connect, std::string pcm) {
  log::info(kLogTarget, "[ASR] OrvaneMember: starting transcription, audio={} bytes ({:.1f}s)", pcm.size(),
            static_cast<double>(pcm.size()) / 32000.0);
  auto connection = co_await member_asr_connect(std::move(connect));
  if (!connection) co_return fail(connection.error());
  RealtimeSocket& socket = *connection->socket;

  const std::string_view audio = pcm;
  std::size_t offset = 0;
  // The offset moves before the frame is sent, which is fine because a failed send ends the
  // transcription. For 150,000 bytes the frames are 61,440, 61,440 and 27,120 bytes.
  auto send_next = [&]() {
    const std::size_t size = std::min(kMemberBatchFrameBytes, audio.size() - offset);
    std::string frame(audio.substr(offset, size));
    offset += size;
    return send_member_audio_bytes(socket, std::move(frame));
  };
  // The first frame must go out before the wait, because a buffering service needs it to become
  // ready. An empty recording skips this step and the loop below, and only the end signal is sent.
  if (!audio.empty() && connection->readiness == MemberReadiness::Buffering) {
    if (auto sent = co_await send_next(); !sent) co_return fail(sent.error());
    if (auto ready = co_await wait_member_ready(socket); !ready) co_return fail(ready.error());
  }
  while (offset < audio.size()) {
    if (auto sent = co_await send_next(); !sent) co_return fail(sent.error());
  }
  if (auto ended = co_await send_member_end_signal(socket); !ended) co_return fail(ended.error());

  log::debug(kLogTarget, "[ASR] OrvaneMember: audio sent ({} bytes), waiting for results...", audio.size());
  const core::Clock& clock = runtime_clock();
  // Taken after the end signal has gone out, so wait_ms leaves out connecting and sending.
  const auto ended_at = clock.now_monotonic();
  // Only the session id is moved out of the connection; the socket stays there for reading and
  // closing.
  MemberBatchResult result{.session_id = std::move(connection->session_id)};
  auto text = co_await collect_results(socket, result);
  if (!text) co_return fail(text.error());
  result.text = std::move(*text);
  result.wait_ms = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(clock.now_monotonic() - ended_at).count());
  const net::CloseFrame normal{1000, ""};
  co_await send_member_close(socket, normal);
  log::info(kLogTarget, "[ASR] OrvaneMember: transcription complete, {} chars", core::count_chars(result.text));
  co_return std::move(result);
}

}  // namespace orvane::asr::cloud
