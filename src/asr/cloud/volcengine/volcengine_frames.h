#pragma once
// Volcengine's binary streaming protocol: the frames the client sends (the
// configuration request and audio packets, gzip-compressed) and the decoder
// of every frame the service sends, with the user messages for its status
// codes. No state: the sequence number is the client's. Pure apart from log
// lines; any thread.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "asr/cloud/volcengine/volcengine_messages.h"
#include "core/result.h"

namespace orvane::asr::cloud {

enum class VolcengineMessageType : std::uint8_t { full_client_request = 1, audio_only = 2 };

// Header, the sequence number (negated on the last packet), the payload size
// and `body` gzip-compressed.
std::string encode_volcengine_frame(std::int32_t sequence, VolcengineMessageType type, std::string_view body,
                                    bool last);
std::string encode_volcengine_audio_frame(std::int32_t sequence, std::string_view body, bool last);
// An audio packet of 16-bit samples, written little-endian.
std::string encode_volcengine_audio_samples(std::int32_t sequence, std::span<const std::int16_t> samples, bool last);

// Why a received frame gave no response: the service's error frame (its
// status code kept, the message for the user) or a damaged frame (what is
// wrong with it; the client says "Failed to parse response: " before it).
struct VolcengineFrameError {
  std::string message;
  std::optional<std::int32_t> service_code{};  // error frames only
};

// One received binary message. Frames without JSON (short, headless, empty)
// are acknowledgements: code 0, message "ack".
std::expected<VolcengineServerResponse, VolcengineFrameError> parse_volcengine_response(std::string_view frame);

// The user message of a failure with this status code and service message.
std::string volcengine_failure_message(std::int32_t code, std::string_view message);
// The same for a status code that is not a success code.
std::string volcengine_code_message(std::int32_t code, std::string_view message);

// 0 and 20000000 are the service's success codes.
bool is_volcengine_success_code(std::int32_t code);

}  // namespace orvane::asr::cloud
