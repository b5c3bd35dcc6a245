#pragma once
// Aliyun's Qwen realtime speech service: the connect (model in the query,
// two attempts within 30 s, "session.created", the session configuration
// and its confirmation) and the AsrStream it returns, which sends the audio
// as Base64 in JSON events and delivers the completed transcriptions,
// joined, when the service reports "session.finished".
//
// Runs on the caller's task; the operations of one client never overlap.
#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "asr/asr_stream.h"
#include "asr/cloud/realtime/realtime_socket.h"
#include "core/result.h"
#include "net/ws/ws_connector.h"

namespace orvane::asr::cloud {

// One outgoing event: "evt_" + a fresh UUID, its type, and the session
// configuration or the audio where the type carries one.
struct QwenClientEvent {
  std::string type;
  std::optional<nlohmann::ordered_json> session{};
  std::optional<std::string> audio{};
};

// Compact JSON of one event with a new event id.
std::string serialize_client_event(const QwenClientEvent& event);

// The session configuration of "session.update": text only, 16 kHz PCM,
// the transcription language and corpus when given, server turn detection
// or null, heartbeat.
nlohmann::ordered_json qwen_session_config(const std::optional<std::string>& language,
                                           const std::optional<std::string>& corpus, bool server_vad);

// "type=<type> bytes=<n>" for the debug log; never any other part of the text.
std::string describe_server_event(std::string_view text);

// The user message for a failed connection attempt, from its (cleaned) error text.
std::string aliyun_http_status_message(std::string_view error_text);

class AliyunQwenAsrClient final : public AsrStream {
 public:
  AliyunQwenAsrClient(std::unique_ptr<RealtimeSocket> socket, std::string model, bool server_vad);

  boost::asio::awaitable<Result<void>> send_audio(std::span<const std::int16_t> samples) override;
  // A commit first when the session has no turn detection and audio was sent, then "session.finish".
  boost::asio::awaitable<Result<void>> finish_audio() override;
  boost::asio::awaitable<AsrOutcome> receive_final_text() override;
  boost::asio::awaitable<Result<void>> close() override;

  const std::string& model() const { return model_; }

  // Connect steps: the wait for one of the two setup events, and the configuration.
  boost::asio::awaitable<Result<void>> wait_for_session_created();
  boost::asio::awaitable<Result<void>> wait_for_session_updated();
  boost::asio::awaitable<Result<void>> send_session_update(const std::optional<std::string>& language,
                                                           const std::optional<std::string>& corpus);

 private:
  struct SetupWait;
  boost::asio::awaitable<Result<void>> wait_for(const SetupWait& wait);
  boost::asio::awaitable<Result<void>> send_event(const QwenClientEvent& event);
  // Ends the session for this client after the socket ended or was closed.
  void note_closed(std::optional<std::string> reason);

  std::unique_ptr<RealtimeSocket> socket_;
  std::string accumulated_text_;
  std::string model_;
  std::optional<std::string> close_reason_;
  bool closed_ = false;
  bool audio_sent_ = false;
  bool server_vad_ = false;
};

struct QwenConnect {
  std::optional<std::string> language{};  // reduced to its primary subtag
  std::optional<std::string> corpus{};    // recognition context, used when not empty
  std::string api_key{};
  std::string url{};    // aliyun_ws_endpoint's address
  std::string model{};  // resolved by qwen_realtime_model
  bool server_vad = true;
  net::WsConnectSettings network{};
};

// A ready client, or the failure's text (a user message for the connection steps).
boost::asio::awaitable<Result<std::unique_ptr<AliyunQwenAsrClient>>> aliyun_qwen_asr_connect(QwenConnect connect);

}  // namespace orvane::asr::cloud
