/*
 * Builds the binary frames sent to the service and decodes the ones it returns, keeping no state
 * between calls. The encoders all end in encode_volcengine_frame, which compresses the body and
 * puts 12 bytes in front of it. parse_volcengine_response walks a received frame with a moving
 * offset: header, optional sequence and event fields, an error code in error frames, then payload
 * size and payload. A frame that ends before its size field is an acknowledgement, unless it is an
 * error frame, whose text comes from the failure message functions.
 */
#include "asr/cloud/volcengine/volcengine_frames.h"

#include <nlohmann/json.hpp>

#include <array>

#include "asr/cloud/gzip_codec.h"
#include "asr/cloud/pcm_bytes.h"
#include "asr/cloud/log_target.h"
#include "core/text.h"
#include "log/log.h"

namespace orvane::asr::cloud {

namespace {

constexpr std::uint8_t kVersionAndHeaderSize = 0x11;  // version 1, 4-byte header
constexpr std::uint8_t kJsonGzip = 0x11;
// These three are bits of the low half of the second header byte and can be combined; kErrorFrame
// is a whole value of the high half.
constexpr std::uint8_t kHasSequence = 0x1;
constexpr std::uint8_t kLastPacket = 0x2;
constexpr std::uint8_t kHasEvent = 0x4;
constexpr std::uint8_t kErrorFrame = 15;
constexpr std::uint8_t kGzipCompression = 1;

// Most significant byte first, whatever the byte order of the machine; get_u32 is the inverse.
void put_u32(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xff));
}

// The caller must have checked that four bytes exist at `at`. The cast to an unsigned byte keeps a
// byte such as 0xFF from being sign-extended over the bytes already read.
std::uint32_t get_u32(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
  return value;
}

VolcengineServerResponse acknowledgement(std::optional<std::int32_t> sequence, bool last) {
  VolcengineServerResponse ack;
  ack.message = "ack";
  ack.protocol_sequence = sequence;
  ack.is_last_package = last;
  return ack;
}

// The service's words in an error frame's payload: the first string among
// its usual keys, else the payload itself as text.
std::string error_frame_message(std::string_view payload) {
  // With exceptions off, text that is not JSON gives a discarded value, which is no object, so
  // plain text falls through to the last return. A key whose value is not a string is skipped in
  // favour of the next one.
  const nlohmann::json body = nlohmann::json::parse(payload, nullptr, /*allow_exceptions=*/false);
  if (body.is_object()) {
    for (const char* key : {"message", "error", "error_message", "err_msg"}) {
      auto found = body.find(key);
      if (found != body.end() && found->is_string()) {
        return std::string(core::trim_white_space(found->get_ref<const std::string&>()));
      }
    }
  }
  return std::string(core::trim_white_space(core::lossy_utf8(payload)));
}

// A blank message or the bare word "unknown" in any ASCII case tells the user nothing, so the
// callers use their general text instead.
bool usable_message(std::string_view message) {
  const std::string_view trimmed = core::trim_white_space(message);
  return !trimmed.empty() && core::ascii_lower(trimmed) != "unknown";
}

}  // namespace

std::string encode_volcengine_frame(std::int32_t sequence, VolcengineMessageType type, std::string_view body,
                                    bool last) {
  const std::string payload = gzip_bytes(body);
  std::string frame;
  // 12 is the 4-byte header, the 4-byte sequence number and the 4-byte payload size.
  frame.reserve(12 + payload.size());
  const auto flags = static_cast<std::uint8_t>(kHasSequence | (last ? kLastPacket : 0));
  frame.push_back(static_cast<char>(kVersionAndHeaderSize));
  // Message type in the high half, flags in the low half: the last audio packet gives (2 << 4) | 3
  // = 0x23, a configuration request that is not last gives 0x11.
  frame.push_back(static_cast<char>((static_cast<std::uint8_t>(type) << 4) | flags));
  frame.push_back(static_cast<char>(kJsonGzip));
  frame.push_back('\0');
  // The end of the audio is marked twice, by the flag and by the sign: sequence 5 goes out as -5,
  // the bytes FF FF FF FB.
  put_u32(frame, static_cast<std::uint32_t>(last ? -sequence : sequence));
  // The size is that of the compressed bytes, not of `body`.
  put_u32(frame, static_cast<std::uint32_t>(payload.size()));
  frame += payload;
  return frame;
}

std::string encode_volcengine_audio_frame(std::int32_t sequence, std::string_view body, bool last) {
  return encode_volcengine_frame(sequence, VolcengineMessageType::audio_only, body, last);
}

std::string encode_volcengine_audio_samples(std::int32_t sequence, std::span<const std::int16_t> samples, bool last) {
  return encode_volcengine_audio_frame(sequence, pcm_le_bytes(samples), last);
}

bool is_volcengine_success_code(std::int32_t code) { return code == 0 || code == 20000000; }

std::string volcengine_failure_message(std::int32_t code, std::string_view message) {
  // A failure can arrive with a success code, for instance from an error frame too short to hold
  // one. The code then says nothing and only the message is used.
  if (!is_volcengine_success_code(code)) return volcengine_code_message(code, message);
  if (usable_message(message)) return "火山语音识别失败：" + std::string(core::trim_white_space(message));
  return "火山语音识别失败，请稍后重试";
}

std::string volcengine_code_message(std::int32_t code, std::string_view message) {
  // For these codes the fixed text replaces the service's own message, even when that is usable.
  switch (code) {
    case 45000001: return "请求参数无效，请检查火山模型和音频配置";
    case 45000002: return "没有收到有效音频，请重新录音";
    case 45000081: return "火山识别等包超时，请重试";
    case 45000151: return "音频格式不正确，请重新录音";
    case 55000031: return "火山服务器繁忙，请稍后重试";
    default: break;
  }
  // Covers 55000000 to 55099999. 55000031 lies inside this range and keeps its own text only
  // because the switch comes first.
  if (code >= 55000000 && code < 55000000 + 100000) return "火山服务内部处理错误，请稍后重试";
  if (usable_message(message)) return "火山语音识别失败：" + std::string(core::trim_white_space(message));
  return "火山语音识别失败，请稍后重试";
}

std::expected<VolcengineServerResponse, VolcengineFrameError> parse_volcengine_response(std::string_view frame) {
  auto damaged = [](std::string message) { return std::unexpected(VolcengineFrameError{std::move(message)}); };
  auto refused = [](std::int32_t code, std::string_view message) {
    return std::unexpected(VolcengineFrameError{volcengine_failure_message(code, message), code});
  };
  const std::size_t length = frame.size();
  // Eight bytes are a 4-byte header and one 4-byte field; with less there is nothing to decode.
  if (length < 8) {
    log::debug(kLogTarget, "[VolcengineASR] Short response ({} bytes), treating as ACK", length);
    return acknowledgement(std::nullopt, false);
  }
  const std::array<std::uint8_t, 4> header{static_cast<std::uint8_t>(frame[0]), static_cast<std::uint8_t>(frame[1]),
                                           static_cast<std::uint8_t>(frame[2]), static_cast<std::uint8_t>(frame[3])};
  // The low half of the first byte counts 4-byte words: 0x11 gives 1 * 4 = 4 bytes. Taking the
  // size from the frame lets longer headers be skipped.
  const std::size_t header_size = static_cast<std::size_t>(header[0] & 0x0f) * 4;
  const std::uint8_t message_type = header[1] >> 4;
  const std::uint8_t flags = header[1] & 0x0f;
  const std::uint8_t compression = header[2] & 0x0f;
  log::debug(kLogTarget, "[VolcengineASR] Response raw header: [{}, {}, {}, {}], len={}, header_size={}", header[0],
             header[1], header[2], header[3], length, header_size);
  log::debug(kLogTarget, "[VolcengineASR] Response parsed: msg_type={}, flags={}, serialization={}, compression={}",
             message_type, flags, header[2] >> 4, compression);
  if (length < header_size) {
    log::debug(kLogTarget, "[VolcengineASR] Response too short ({} bytes, need header {}), treating as ACK", length,
               header_size);
    return acknowledgement(std::nullopt, false);
  }
  std::size_t at = header_size;
  std::optional<std::int32_t> sequence;
  // If the flag is set but fewer than four bytes follow, the offset stays put and the size checks
  // below end the parse without a sequence number.
  if ((flags & kHasSequence) && length - at >= 4) {
    sequence = static_cast<std::int32_t>(get_u32(frame, at));
    log::debug(kLogTarget, "[VolcengineASR] Sequence: {}", *sequence);
    at += 4;
  }
  // The event number is skipped unread and unchecked, so `at` may now lie past the end. That is
  // why the checks below test `at > length` first: the unsigned `length - at` would otherwise wrap
  // to a huge value.
  if (flags & kHasEvent) at += 4;
  const bool last = (flags & kLastPacket) != 0;
  const bool error_frame = message_type == kErrorFrame;
  std::int32_t error_code = 0;
  if (error_frame) {
    // An error frame needs eight more bytes, code and payload size. A shorter one is still
    // reported as a failure, with code 0 and the general text, and not as an acknowledgement.
    if (at > length || length - at < 8) return refused(0, "");
    error_code = static_cast<std::int32_t>(get_u32(frame, at));
    log::debug(kLogTarget, "[VolcengineASR] Error code from header: {}", error_code);
    at += 4;
  } else if (at > length || length - at < 4) {
    log::debug(kLogTarget, "[VolcengineASR] No payload size field ({} bytes, need {}), treating as ACK", length, at + 4);
    return acknowledgement(sequence, last);
  }
  const std::uint32_t payload_size = get_u32(frame, at);
  const std::size_t payload_offset = at + 4;
  log::debug(kLogTarget, "[VolcengineASR] Payload size: {} bytes (payload_offset={})", payload_size, payload_offset);
  // A payload of at most one byte cannot hold a JSON object, so it is not unpacked; an error frame
  // still reports its code.
  if (payload_size <= 1) {
    if (error_frame) return refused(error_code, "");
    log::debug(kLogTarget, "[VolcengineASR] Minimal payload ({} bytes), treating as ACK", payload_size);
    return acknowledgement(sequence, last);
  }
  // Bytes beyond the announced payload are ignored; only missing ones make the frame damaged.
  if (length < payload_offset + payload_size) {
    return damaged(fmt::format("Incomplete response: expected {} bytes (header {} + payload {}), got {}",
                            payload_offset + payload_size, payload_offset, payload_size, length));
  }
  std::string payload(frame.substr(payload_offset, payload_size));
  if (compression == kGzipCompression) {
    auto inflated = gunzip_bytes(payload);
    if (!inflated) return damaged("gzip decompression failed: " + inflated.error());
    payload = std::move(*inflated);
  }
  if (error_frame) return refused(error_code, error_frame_message(payload));

  // Anything before the first brace is skipped, so the JSON need not start the payload.
  const std::size_t json_start = payload.find('{');
  if (json_start == std::string::npos) {
    log::debug(kLogTarget, "[VolcengineASR] No JSON in payload ({} bytes), treating as ACK", payload.size());
    return acknowledgement(sequence, last);
  }
  auto response = read_volcengine_response(std::string_view(payload).substr(json_start));
  if (!response) {
    log::warn(kLogTarget, "[VolcengineASR] JSON parse failed: {}, payload_bytes={}", response.error(), payload.size());
    return damaged(response.error());
  }
  // These two come from the frame's header fields, not from the JSON, and must be set after it is
  // read. `response->sequence` is a separate value.
  response->protocol_sequence = sequence;
  response->is_last_package = last;
  log::debug(kLogTarget, "[VolcengineASR] Parsed response: code={}, message={}, sequence={}", response->code,
             response->message, response->sequence);
  return std::move(*response);
}

}  // namespace orvane::asr::cloud
