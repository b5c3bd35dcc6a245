#pragma once
// Transcription through an OpenAI-compatible chat-completions request: one
// user message whose content is the recording as a base64 WAV data URL,
// answered by a chat completion whose message content is the transcript.
// MiMo and the user's own speech endpoints use it.
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "core/result.h"
#include "net/http_client.h"

namespace orvane::asr::cloud {

struct OpenAiAudioRequest {
  std::optional<std::uint64_t> max_base64_bytes{};  // none: no limit
  std::string wav{};                                // a complete WAV file
  std::string mime{};                               // "audio/wav"
  std::string api_key{};
  std::string base_url{};  // the base, or the full chat-completions URL
  std::string model{};
  std::string language{};  // sent as the recognition language, possibly empty
  std::string provider{};  // "mimo", "custom_asr", ...: the HTTP client
  bool bearer_auth = true;  // false: the key goes in an "api-key" header
  std::string label = "OpenAI 兼容";  // the service as the messages name it
};

boost::asio::awaitable<Result<std::string>> openai_audio_transcribe_request(OpenAiAudioRequest request);

// The base trimmed, trailing "/" removed, "/chat/completions" appended unless already there.
std::string build_openai_audio_url(std::string_view base_url);
nlohmann::json build_openai_audio_body(std::string_view wav, std::string_view mime, std::string_view model,
                                       std::string_view language);
// The string at /choices/0/message/content, untrimmed.
Result<std::string> extract_openai_audio_text(const nlohmann::json& response);
// From the "fmt " and "data" chunks; a buffer that is not a WAV file counts
// as 16 kHz mono 16-bit audio.
double wav_duration_secs(std::string_view wav);
// Whole seconds: max(30, ceil(2 x duration) + 15).
std::chrono::seconds openai_audio_time_limit(double duration_secs);

struct HttpPollTimedOut {};
struct HttpPollFailed {
  std::string message;
};
using HttpJsonPoll = std::variant<HttpPollTimedOut, HttpPollFailed, nlohmann::json>;

// The whole body read as JSON, unless `deadline` passes first.
boost::asio::awaitable<HttpJsonPoll> poll_http_request_with_timeout(net::HttpBodyStream& body,
                                                                    std::chrono::steady_clock::time_point deadline);

}  // namespace orvane::asr::cloud
