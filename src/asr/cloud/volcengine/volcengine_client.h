#pragma once
// A recognition session with Volcengine's streaming speech service: the
// connect (endpoint, authenticated handshake, two attempts within 30 s, the
// configuration request and, on the non-streaming endpoint, its
// acknowledgement) and the AsrStream it returns. The client never touches
// the socket: its socket task (volcengine_io_task.h) writes the frames it
// queues and hands back what the service sends.
//
// Runs on the caller's runtime; the operations of one client never overlap.
#include <boost/asio/awaitable.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "asr/asr_stream.h"
#include "asr/cloud/volcengine/volcengine_credentials.h"
#include "asr/cloud/volcengine/volcengine_io_task.h"
#include "config/asr/services/volcengine_asr_config.h"
#include "core/result.h"
#include "core/runtime/scoped_task.h"
#include "net/http_types.h"
#include "net/ws/ws_connector.h"

namespace orvane::asr::cloud {

// Scheme and host of the service when the settings name none.
inline constexpr std::string_view kDefaultVolcengineEndpoint = "wss://openspeech.bytedance.com";

// The endpoint for these credentials and model: the Agent Plan paths for an
// Agent Plan key; "bigmodel_nostream" (exactly) picks the non-streaming one.
std::string volcengine_asr_ws_url(const VolcengineCredentials& auth, std::string_view model,
                                  std::string_view endpoint_base = kDefaultVolcengineEndpoint);
// The endpoint a session with this section uses (its `endpoint` setting, else the default).
std::string volcengine_asr_ws_url(const VolcengineCredentials& auth, const config::VolcengineAsrConfig& section);

net::HttpHeaders volcengine_auth_headers(const VolcengineCredentials& auth);

// The configuration request's JSON; `corpus` only with a hotword context.
std::string volcengine_config_request(const std::optional<std::string>& hotwords, bool streaming);

class VolcengineAsrClient final : public AsrStream {
 public:
  VolcengineAsrClient(core::runtime::ScopedTask<void> io_task, VolcengineFrameQueue frame_queue,
                      VolcengineReaderEvents responses, std::shared_ptr<std::atomic<bool>> connection_alive,
                      bool streaming);

  boost::asio::awaitable<Result<void>> send_audio(std::span<const std::int16_t> samples) override;
  // The last packet: an empty body under the negated sequence number.
  boost::asio::awaitable<Result<void>> finish_audio() override;
  boost::asio::awaitable<AsrOutcome> receive_final_text() override;
  boost::asio::awaitable<Result<void>> close() override;

  // Before the client is handed out: queues the configuration request.
  Result<void> send_config(const std::string& request);
  // Waits for the service to acknowledge the configuration or refuse it.
  boost::asio::awaitable<Result<void>> await_config_ack();

  std::int32_t next_sequence() const { return sequence_; }

 private:
  Result<void> queue_frame(std::span<const std::int16_t> samples, bool last);

  core::runtime::ScopedTask<void> io_task_;
  VolcengineFrameQueue frame_queue_;
  VolcengineReaderEvents responses_;
  std::shared_ptr<std::atomic<bool>> connection_alive_;
  std::int32_t sequence_ = 1;
  std::string accumulated_text_;
  bool streaming_ = false;
  bool closed_ = false;
};

struct VolcengineConnect {
  std::optional<std::string> hotwords{};  // build_hotword_list's document
  VolcengineCredentials auth{};
  std::string endpoint{};
  bool streaming = false;  // the "bigmodel_async" endpoint
  net::WsConnectSettings network{};
};

// A ready client, or the failure's text (mostly a user message).
boost::asio::awaitable<Result<std::unique_ptr<VolcengineAsrClient>>> volcengine_asr_connect(VolcengineConnect connect);

}  // namespace orvane::asr::cloud
