#pragma once
// Rules the streaming speech clients and sessions share: whether a failed
// WebSocket connect may be tried again, the language subtag the services
// take, the readers a streaming service may need, and draining the
// capture channel. Pure apart from concat_pcm_chunks; any thread.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/runtime/channel.h"
#include "net/ws/ws_types.h"

namespace orvane::asr::cloud {

// A read waits at most one slice before the session checks its deadline again;
// a stream's close and the service's answer to it get two seconds; one send
// to the service, and one wait for its next message, get ten.
inline constexpr std::chrono::milliseconds kReadSlice{25};
inline constexpr std::chrono::seconds kCloseLimit{2};
inline constexpr std::chrono::seconds kSendLimit{10};
inline constexpr std::chrono::seconds kReadLimit{10};

// A refused handshake: its status decides (408, 429, 5xx retry). Otherwise
// the text (addresses masked, lower-cased): a refusal word never retries, a
// transport word does, anything else does not.
bool is_retryable_ws_connect_error(const net::WsConnectError& error);

// "zh-CN" -> "zh", "en_US" -> "en"; none for "auto", blanks, or a first
// subtag that is not two or three letters a to z.
std::optional<std::string> primary_language_subtag(const std::optional<std::string>& hint);

// Which reader runs between the sends of a streaming session.
enum class KeepaliveKind { Soniox, ElevenLabs, OpenAiRealtime, AliyunFunAsr, OrvaneMember };

// "fun-asr-realtime" or "fun-asr-realtime-..." after trimming.
bool is_fun_asr_realtime_model(std::string_view model);

// Every chunk already queued, joined in arrival order; never waits.
std::vector<std::int16_t> concat_pcm_chunks(const core::runtime::Receiver<std::vector<std::int16_t>>& chunks);

}  // namespace orvane::asr::cloud
