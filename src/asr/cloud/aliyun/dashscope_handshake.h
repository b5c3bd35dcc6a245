#pragma once
// The opening handshake of both DashScope speech WebSockets: the key as a
// bearer token, the Host of the address actually dialled (a custom endpoint
// names its own host), and a fresh Sec-WebSocket-Key per attempt.
#include <string>

#include "core/result.h"
#include "net/ws/ws_types.h"

namespace orvane::asr::cloud {

// Fails without a ws(s) URL or with a key that cannot be a header value.
// `realtime_beta` adds "OpenAI-Beta: realtime=v1" (Qwen realtime).
Result<net::WsHandshakeRequest> dashscope_handshake(const std::string& url, const std::string& api_key,
                                                   bool realtime_beta);

}  // namespace orvane::asr::cloud
