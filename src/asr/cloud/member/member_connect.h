#pragma once
// Opening a recognition session with the account's member speech service:
// a one-time speech token requested with the login token, the socket address
// it gives, the WebSocket (two attempts within 30 s), the service's first
// message, the session configuration (at most 240 KiB) and the wait until the
// service takes audio. The streaming client and the batch transcription
// both start here.
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "asr/cloud/member/member_messages.h"
#include "asr/cloud/realtime/realtime_socket.h"
#include "config/asr/services/member_asr_config.h"
#include "core/result.h"
#include "net/http_types.h"
#include "net/ws/ws_connector.h"

namespace orvane::asr::cloud {

inline constexpr std::string_view kMemberTokenPath = "/v1/speech/token";
inline constexpr std::size_t kMemberConfigLimit = 245'760;  // 240 KiB

struct MemberConnect {
  std::optional<std::string> hotwords{};  // build_hotword_list's document, sent as it is
  std::optional<std::string> language{};  // sent trimmed; left out when blank
  std::optional<std::string> model{};     // asked for in the token request
  std::string login_token{};
  std::optional<MemberCorrectionSettings> correction{};
  net::WsConnectSettings network{};
};

// How the handshake ended: the service buffers audio, or recognises it.
enum class MemberReadiness { Buffering, Ready };

struct MemberConnection {
  std::unique_ptr<RealtimeSocket> socket{};
  std::optional<std::string> session_id{};  // the token answer's traceId
  MemberReadiness readiness = MemberReadiness::Ready;
};

// The section's model when it is set (even empty), else "orvane-asr".
std::string member_asr_model_or_default(const config::OrvaneMemberAsrConfig& section);

// The session configuration as compact JSON, keys in declaration order.
std::string member_config_message(const std::optional<std::string>& hotwords, const std::optional<std::string>& language,
                                  const std::optional<MemberCorrectionSettings>& correction);

// A login that expired: "AUTH_EXPIRED: 登录已过期，请重新登录" for 401,
// else the account service's message for the status and body.
std::string member_error_message(std::uint16_t status, std::string_view body);

// Whether a failure text is the expired-login one, shown unchanged.
bool is_member_service_error_text(std::string_view text);

struct MemberKeepWaiting {};
struct MemberReadinessError {
  std::string message;
};
using MemberReadinessStep = std::variant<MemberReadiness, MemberKeepWaiting, MemberReadinessError>;

// One frame received while waiting for the service to take audio; with
// `accept_buffering` false only "ready" ends the wait.
MemberReadinessStep member_readiness_message(const net::WebSocketMessage& frame, bool accept_buffering);

// The POST of one token request through the account service's client; the
// response, or the transport's error.
boost::asio::awaitable<std::expected<net::HttpResponse, net::HttpError>> request_speech_token(
    std::string url, std::string login_token, std::optional<std::string> model, const net::HttpClientSets* clients);

boost::asio::awaitable<Result<MemberConnection>> member_asr_connect(MemberConnect connect);

}  // namespace orvane::asr::cloud
