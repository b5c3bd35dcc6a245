#pragma once
// Finished recordings recognised by ElevenLabs: the model "scribe_v2" takes
// one multipart upload over HTTP; every other model replays the recording
// through a realtime session at real-time pace and waits 30 s for the text.
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "asr/cloud/elevenlabs/elevenlabs_asr.h"
#include "asr/speech_requests.h"
#include "config/asr/services/elevenlabs_asr_config.h"
#include "core/result.h"
#include "net/url_parts.h"

namespace orvane::asr::cloud {

inline constexpr std::string_view kElevenLabsHttpModel = "scribe_v2";

// The HTTP address for an endpoint setting: trimmed, trailing "/" removed,
// ws(s) turned into http(s), a trailing "/realtime" dropped; blank: the public one.
std::string elevenlabs_batch_url(std::string_view endpoint);

// The text parts after the file: model_id, tag_audio_events, no_verbatim,
// timestamps_granularity, file_format (when not blank), language_code (when
// there is one), then one keyterms part per key term (the wide limits).
net::FormPairs elevenlabs_batch_form(std::string_view model, const std::optional<std::string>& language,
                                     const std::vector<std::string>& hotwords, std::string_view file_format);

// Seconds of audio: from the header of a WAV file, else the bytes as 16 kHz
// mono 16-bit PCM.
double estimate_audio_duration_secs(std::string_view bytes);

struct ElevenLabsBatchRequest {
  std::span<const std::int16_t> samples{};  // 16 kHz
  std::string api_key{};                    // trimmed, not empty
  std::string endpoint{};
  std::string model{};
  std::optional<std::string> language{};
  std::vector<std::string> hotwords{};
};

// The transcript text of the upload, unchanged (it may be empty).
boost::asio::awaitable<Result<std::string>> elevenlabs_batch_transcribe(ElevenLabsBatchRequest request);

// The number of 16 kHz samples sent, or the message that ended the feed.
boost::asio::awaitable<Result<std::uint64_t>> send_audio_realtime_pace_elevenlabs(ElevenLabsAsrClient& session,
                                                                                   std::span<const std::int16_t> samples,
                                                                                   std::uint32_t sample_rate);

boost::asio::awaitable<Result<CloudTranscript>> transcribe_elevenlabs_http(
    config::ElevenLabsAsrConfig section, BatchTranscription request);
boost::asio::awaitable<Result<CloudTranscript>> transcribe_batch_elevenlabs(
    config::ElevenLabsAsrConfig section, BatchTranscription request);

}  // namespace orvane::asr::cloud
