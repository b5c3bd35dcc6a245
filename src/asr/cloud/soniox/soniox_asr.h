#pragma once
// A recognition session with Soniox's realtime service: one configuration
// message (key, model, language hint, context terms), raw 16 kHz PCM in
// binary frames, keepalives while idle, and the service's token messages
// folded into interim texts and one final text.
//
// Runs on the caller's task; the operations of one client never overlap.
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "asr/asr_stream.h"
#include "asr/cloud/realtime/realtime_socket.h"
#include "asr/cloud/soniox/soniox_messages.h"
#include "core/clock.h"
#include "core/result.h"

namespace orvane::asr::cloud {

inline constexpr std::string_view kSonioxDefaultModel = "stt-rt-v5";

// The configured endpoint trimmed, else the public realtime address.
std::string soniox_endpoint(const std::optional<std::string>& configured);

// The configuration message as compact JSON: api_key, model (blank:
// "stt-rt-v5"), the fixed audio keys, language_hints and context.terms when
// there are any.
std::string build_soniox_config(std::string_view api_key, std::string_view model,
                                const std::optional<std::string>& language, const std::vector<std::string>& hotwords);

// What the folded messages have produced so far.
struct SonioxTranscript {
  std::string final_text;          // every final token, in arrival order
  std::string last_reported_text;  // of the last interim update
};

// Folds one message: an interim update, the final text ("<fin>" or
// finished), the service's error, or nothing (no text, or unchanged text
// without an "<end>"). Any result but an interim ends the session.
std::optional<AsrOutcome> accumulate_soniox_tokens(SonioxTranscript& transcript, const SonioxResponse& response);

// One frame read: nothing of use, an outcome of the folding, a failed read
// (time limit, socket error, unreadable message) with its text, or the end
// of the connection.
struct SonioxNothing {};
struct SonioxReadFailure {
  std::string text;
};
struct SonioxEnded {};
using SonioxStep = std::variant<SonioxNothing, AsrOutcome, SonioxReadFailure, SonioxEnded>;

class SonioxAsrClient final : public AsrStream {
 public:
  SonioxAsrClient(std::unique_ptr<RealtimeSocket> socket, const core::Clock& clock);

  boost::asio::awaitable<Result<void>> send_audio(std::span<const std::int16_t> samples) override;
  // 200 ms of silence, "finalize" and the empty end-of-audio frame.
  boost::asio::awaitable<Result<void>> finish_audio() override;
  // A keepalive once nothing was sent for `idle`.
  boost::asio::awaitable<Result<void>> send_keepalive(std::chrono::milliseconds idle) override;
  // Every failure comes back as a service failure.
  boost::asio::awaitable<AsrOutcome> receive_final_text() override;
  boost::asio::awaitable<Result<void>> close() override;

  // The next frame within `limit` (none when it ran out), for readers that
  // tell the failures apart (the paced replay).
  boost::asio::awaitable<std::optional<SonioxStep>> read_step(std::chrono::nanoseconds limit);
  bool closed() const { return closed_; }

  // Before the client is handed out.
  boost::asio::awaitable<Result<void>> send_config(std::string config);

 private:
  // One frame within the send limit, noting when it went.
  boost::asio::awaitable<Result<void>> send_frame(net::WebSocketMessage frame, std::string_view timed_out,
                                                  std::string_view failed_prefix);
  boost::asio::awaitable<Result<void>> send_text(std::string text, std::string_view timed_out,
                                                 std::string_view failed_prefix);

  std::unique_ptr<RealtimeSocket> socket_;
  const core::Clock& clock_;
  SonioxTranscript transcript_;
  std::chrono::steady_clock::time_point last_send_at_;
  bool closed_ = false;
};

using SonioxConnect = RealtimeConnect;

// A configured client, or the failure's text.
boost::asio::awaitable<Result<std::unique_ptr<SonioxAsrClient>>> soniox_asr_connect(SonioxConnect connect);

}  // namespace orvane::asr::cloud
