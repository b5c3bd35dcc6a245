/*
 * Checks the address and key, then lists the upgrade headers for a DashScope WebSocket; nothing is
 * sent here.
 */
#include "asr/cloud/aliyun/dashscope_handshake.h"

#include "asr/cloud/aliyun/aliyun_endpoints.h"
#include "core/base64.h"
#include "core/random.h"

namespace orvane::asr::cloud {

Result<net::WsHandshakeRequest> dashscope_handshake(const std::string& url, const std::string& api_key,
                                                   bool realtime_beta) {
  if (!url.starts_with("ws://") && !url.starts_with("wss://")) return fail("invalid WebSocket URL: " + url);
  const std::string authorization = "Bearer " + api_key;
  // A line break in the key would end the header early and turn the rest into another header line.
  if (authorization.find_first_of("\r\n") != std::string::npos) return fail("failed to parse header value");
  net::WsHandshakeRequest request{.uri = url, .headers = {{"Authorization", authorization}}};
  if (realtime_beta) request.headers.push_back({"OpenAI-Beta", "realtime=v1"});
  request.headers.push_back({"Host", url_authority(url)});
  request.headers.push_back({"Upgrade", "websocket"});
  request.headers.push_back({"Connection", "Upgrade"});
  // RFC 6455 asks for a random 16-byte value, Base64 encoded, chosen anew for each connection.
  request.headers.push_back({"Sec-WebSocket-Key", core::base64_encode(core::random_bytes(16))});
  request.headers.push_back({"Sec-WebSocket-Version", "13"});
  return request;
}

}  // namespace orvane::asr::cloud
