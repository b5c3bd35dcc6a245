#pragma once
// The member speech service's recognition stream: audio as binary frames,
// {"type":"end"} when the recording stops, and results that carry the
// service's model time and its server-side correction beside the text.
#include <boost/asio/awaitable.hpp>

#include <memory>
#include <optional>
#include <string>

#include "asr/asr_stream.h"
#include "asr/cloud/member/member_connect.h"
#include "asr/cloud/member/member_messages.h"
#include "core/result.h"

namespace orvane::asr::cloud {

inline constexpr std::string_view kMemberEndSignal = R"({"type":"end"})";

// (originalText, correctedText) when the message has both, empty texts included.
std::optional<AsrCorrection> member_correction_pair(const MemberWsMessage& message);

// The three sends the stream and the batch transcription share; each sends
// one frame and flushes it.
boost::asio::awaitable<Result<void>> send_member_audio_bytes(RealtimeSocket& socket, std::string bytes);
boost::asio::awaitable<Result<void>> send_member_end_signal(RealtimeSocket& socket);
// Failures are ignored: the session ends either way.
boost::asio::awaitable<void> send_member_close(RealtimeSocket& socket, std::optional<net::CloseFrame> frame);

class OrvaneMemberAsrClient final : public AsrStream {
 public:
  explicit OrvaneMemberAsrClient(MemberConnection connection);

  boost::asio::awaitable<Result<void>> send_audio(std::span<const std::int16_t> samples) override;
  boost::asio::awaitable<Result<void>> finish_audio() override;
  boost::asio::awaitable<AsrOutcome> receive_final_text() override;
  std::optional<std::uint64_t> take_model_ms() override;
  std::optional<AsrCorrection> take_correction() override;
  std::optional<std::string_view> session_id() const override;
  // A close frame with status 1000; never fails.
  boost::asio::awaitable<Result<void>> close() override;

  RealtimeSocket& socket() { return *socket_; }

 private:
  std::optional<std::uint64_t> model_ms_{};
  std::optional<AsrCorrection> correction_{};
  std::optional<std::string> session_id_{};
  std::unique_ptr<RealtimeSocket> socket_{};
};

// Connects (member_asr_connect) and hands out the stream; the readiness is
// not kept, so audio may follow at once.
boost::asio::awaitable<Result<std::unique_ptr<AsrStream>>> member_asr_open_stream(MemberConnect connect);

// Sends a close frame without a status code, ignoring failures, then drops the client.
boost::asio::awaitable<void> close_member_asr_client(std::unique_ptr<OrvaneMemberAsrClient> client);

}  // namespace orvane::asr::cloud
