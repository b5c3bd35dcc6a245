#pragma once
// A recognition session with ElevenLabs' realtime speech-to-text: every
// option travels in the URL's query, audio goes out as JSON chunks of Base64
// PCM one call late (so the last chunk carries the commit), and committed
// and partial transcripts become interim texts and one final text.
//
// Runs on the caller's task; the operations of one client never overlap.
#include <boost/asio/awaitable.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "asr/asr_stream.h"
#include "asr/cloud/elevenlabs/elevenlabs_messages.h"
#include "asr/cloud/realtime/realtime_socket.h"
#include "core/result.h"

namespace orvane::asr::cloud {

inline constexpr std::string_view kElevenLabsRealtimeModel = "scribe_v2_realtime";

// The realtime address: the endpoint trimmed without trailing "/", http(s)
// turned into ws(s), the public address when blank.
std::string elevenlabs_realtime_base(std::string_view endpoint);

// The hotwords the service takes as key terms: trimmed, distinct, of at most
// 5 words, without "<>[\]{}", up to 50 terms of 20 characters (realtime) or,
// `wide`, 1000 terms of 50 characters (batch).
std::vector<std::string> elevenlabs_keyterms(const std::vector<std::string>& hotwords, bool wide);

// The realtime address with its query: model_id, audio_format, manual
// commits, no_verbatim, language_code when there is one, then the key terms.
std::string elevenlabs_realtime_url(std::string_view endpoint, std::string_view model,
                                    const std::optional<std::string>& language, const std::vector<std::string>& hotwords);

class ElevenLabsAsrClient final : public AsrStream {
 public:
  explicit ElevenLabsAsrClient(std::unique_ptr<RealtimeSocket> socket);

  // Sends the chunk held from the previous call and holds this one.
  boost::asio::awaitable<Result<void>> send_audio(std::span<const std::int16_t> samples) override;
  // Sends the held chunk with the commit flag.
  boost::asio::awaitable<Result<void>> finish_audio() override;
  // Every failure comes back as a service failure.
  boost::asio::awaitable<AsrOutcome> receive_final_text() override;
  boost::asio::awaitable<Result<void>> close() override;

 private:
  // The outcome of one service message; none to read on.
  std::optional<AsrOutcome> handle(const ElevenLabsServerEvent& event);

  std::unique_ptr<RealtimeSocket> socket_;
  std::string committed_text_;
  std::string partial_text_;
  std::optional<std::vector<std::int16_t>> pending_chunk_;
  bool commit_sent_ = false;
  bool final_received_ = false;
  bool closed_ = false;
};

using ElevenLabsConnect = RealtimeConnect;

boost::asio::awaitable<Result<std::unique_ptr<ElevenLabsAsrClient>>> elevenlabs_asr_connect(ElevenLabsConnect connect);

}  // namespace orvane::asr::cloud
