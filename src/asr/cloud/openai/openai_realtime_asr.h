#pragma once
// A recognition session with OpenAI's realtime API in transcription mode:
// the address carries intent=transcription, the session is configured with
// one "session.update" (24 kHz PCM, no turn detection) between
// "session.created" and "session.updated", audio goes out as Base64 events
// resampled to 24 kHz, the commit ends it, and the transcription deltas and
// the completed item become interim texts and the final text.
//
// Runs on the caller's task; the operations of one client never overlap.
#include <boost/asio/awaitable.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "asr/asr_stream.h"
#include "asr/cloud/openai/openai_realtime_messages.h"
#include "asr/cloud/realtime/realtime_socket.h"
#include "core/result.h"

namespace orvane::asr::cloud {

// The endpoint (trimmed, trailing "/" removed, http(s) turned into ws(s))
// with its query's "intent" and "model" pairs replaced by intent=transcription.
std::string openai_realtime_ws_url(std::string_view endpoint);

// The close frame's trimmed reason, else "connection closed".
std::string openai_realtime_close_reason(const std::optional<net::CloseFrame>& frame);

class OpenAiRealtimeAsrClient final : public AsrStream {
 public:
  explicit OpenAiRealtimeAsrClient(std::unique_ptr<RealtimeSocket> socket);

  // The chunk at 24 kHz in one "input_audio_buffer.append".
  boost::asio::awaitable<Result<void>> send_audio(std::span<const std::int16_t> samples) override;
  // "input_audio_buffer.commit", once audio was appended.
  boost::asio::awaitable<Result<void>> finish_audio() override;
  // Every failure comes back as a service failure.
  boost::asio::awaitable<AsrOutcome> receive_final_text() override;
  boost::asio::awaitable<Result<void>> close() override;

  // Before the client is handed out: reads until an event of `type`, with
  // no time limit of its own.
  boost::asio::awaitable<Result<void>> wait_for_setup_event(std::string_view type);
  RealtimeSocket& socket() { return *socket_; }

 private:
  std::optional<AsrOutcome> handle(const OpenAiServerEvent& event);

  std::unique_ptr<RealtimeSocket> socket_;
  std::string committed_text_;
  std::string partial_text_;
  bool closed_ = false;
  bool audio_sent_ = false;
};

struct OpenAiRealtimeConnect {
  std::optional<std::string> language{};
  std::string api_key{};
  std::string endpoint{};
  std::string model{};
  net::WsConnectSettings network{};
};

// A configured client, or the failure's text.
boost::asio::awaitable<Result<std::unique_ptr<OpenAiRealtimeAsrClient>>> openai_realtime_asr_connect(
    OpenAiRealtimeConnect connect);

}  // namespace orvane::asr::cloud
