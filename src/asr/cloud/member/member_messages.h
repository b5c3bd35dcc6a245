#pragma once
// The account speech service: its token reply, the messages of its
// recognition socket and the socket's address. Keys are camelCase; unknown
// keys are skipped.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace orvane::asr::cloud {

// Prefixes of the client's read failures, followed by the reader's message.
inline constexpr std::string_view kMemberTokenParseFailed = "解析令牌响应失败: ";
inline constexpr std::string_view kMemberReadinessParseFailed = "解析语音识别服务就绪消息失败: ";

struct MemberTokenResponse {
  std::string token;  // required
  std::optional<std::string> trace_id;
  std::optional<std::string> ws_url;
};

struct MemberWsTimings {
  std::optional<std::uint64_t> model_ms;
};

struct MemberWsMessage {
  std::string type;  // required: "ready", "buffering_ready", "result", "final", "error" ...
  std::optional<std::string> text;
  std::optional<bool> is_final;  // absent: not final
  std::optional<std::string> original_text;
  std::optional<std::string> corrected_text;
  std::optional<std::string> session_id;
  std::optional<std::string> code;
  std::optional<std::string> message;
  std::optional<MemberWsTimings> timings;
};

// The server-side correction the service applies when asked to.
struct MemberCorrectionSettings {
  bool enabled = true;
  std::string voice_input_revision = "1.4";
  std::optional<std::string> organize_level{};  // "raw", "light" or "strong"
  std::optional<std::string> dictionary{};
  std::optional<std::string> personal_preference{};
  std::optional<std::string> personal_memory{};
  std::optional<std::string> skills{};

  bool operator==(const MemberCorrectionSettings&) const = default;
};

Result<MemberTokenResponse> read_member_token_response(std::string_view json);
Result<MemberWsMessage> read_member_ws_message(std::string_view json);

// `wsUrl` when given; otherwise the account service's base address with its
// scheme turned into a WebSocket one, "/v1/speech/ws?token=" and the token,
// and "&traceId=" with the trace id when there is one (both percent-encoded,
// so neither can change the query). The service is only reached over TLS:
// "ws://" becomes "wss://".
std::string member_ws_address(std::string_view account_base_url, const MemberTokenResponse& reply);

// The socket receives the user's dictionary, style memory and skills, so an
// address the token answer names is used only when it is a wss URL on the
// account service's own host (any loopback host when the service itself is
// on loopback, as in tests). Fails with the message for the user.
Result<void> check_member_ws_address(std::string_view address, std::string_view account_base_url);

}  // namespace orvane::asr::cloud
