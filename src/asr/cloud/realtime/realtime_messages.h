#pragma once
// The JSON messages the ElevenLabs and OpenAI realtime sessions send, and
// the two senders that write one message as a text frame within 10 s.
// Senders run on the session's task and have its socket to themselves.
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "net/ws/ws_types.h"

namespace orvane::asr::cloud {

// Standard padded base64 of the samples as little-endian 16-bit values.
std::string pcm_base64(std::span<const std::int16_t> samples);

// {"message_type":"input_audio_chunk","audio_base_64":…,"sample_rate":16000,"commit":…}
std::string elevenlabs_audio_chunk_json(std::span<const std::int16_t> samples, bool commit);

// Sends the chunk held back in `pending` with `commit`, taking it out once
// it is sent: after a failure it stays held, so no audio is lost to a retry.
// Nothing to send is a success.
boost::asio::awaitable<Result<void>> elevenlabs_send_message(net::WsMessageStream& socket,
                                                             std::optional<std::vector<std::int16_t>>& pending,
                                                             bool commit);

struct OpenAiRealtimeTranscription {
  std::string model;
  std::optional<std::string> language{};
};

// One client event: "session.update" carries the transcription session,
// "input_audio_buffer.append" its audio, "input_audio_buffer.commit" nothing.
struct OpenAiRealtimeClientEvent {
  std::string type;
  std::optional<OpenAiRealtimeTranscription> session{};  // 24 kHz PCM input, no turn detection
  std::optional<std::string> audio{};                     // base64
};

// The model trimmed (blank: "gpt-realtime-whisper"), the language's primary subtag.
OpenAiRealtimeClientEvent openai_realtime_session_update(std::string_view model,
                                                         const std::optional<std::string>& language);
std::string openai_realtime_event_json(const OpenAiRealtimeClientEvent& event);

boost::asio::awaitable<Result<void>> openai_realtime_send_message(net::WsMessageStream& socket,
                                                                  OpenAiRealtimeClientEvent event);

}  // namespace orvane::asr::cloud
