// The streams under a WebSocket connection: TCP wrapped as an AnyByteStream,
// TLS over one (to the server, to an https proxy, or to the server inside
// the TLS to the proxy), and Beast's opening handshake over one. The only
// file that compiles Beast's WebSocket and Asio's TLS streams.
#include <boost/asio/ssl.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <memory>
#include <string>
#include <utility>

#include "net/ws/any_byte_stream_of.h"
#include "net/ws/beast_ws_stream.h"
#include "net/ws/ws_route.h"

namespace orvane::net::detail {

namespace ssl = boost::asio::ssl;

AnyByteStream byte_stream(Tcp::socket socket) { return any_byte_stream(std::move(socket)); }

boost::asio::awaitable<std::expected<AnyByteStream, std::string>> start_tls(
    AnyByteStream next, const std::string& host, const std::shared_ptr<ssl::context>& context) {
  ssl::stream<AnyByteStream> tls(std::move(next), *context);
  SSL_set_tlsext_host_name(tls.native_handle(), host.c_str());
  tls.set_verify_callback(ssl::host_name_verification(host));
  boost::system::error_code error;
  co_await tls.async_handshake(ssl::stream_base::client, boost::asio::redirect_error(boost::asio::use_awaitable, error));
  rethrow_if_aborted(error);
  if (error) co_return std::unexpected("TLS error: " + error.message());
  co_return any_byte_stream(std::move(tls));
}

boost::asio::awaitable<WsConnectResult> handshake_on(AnyByteStream next, KeepAlive keep_alive, const Handshake& step) {
  const bool default_port = step.uri.port == (step.uri.scheme == "wss" ? 443 : 80);
  const std::string host_header =
      find_header(step.request.headers, "Host").value_or(default_port ? step.uri.host : step.uri.host_port());
  HttpHeaders headers;
  for (const auto& header : step.request.headers) {
    if (!is_websocket_handshake_header(header.name)) headers.push_back(header);
  }
  auto stream = std::make_unique<BeastWsStream>(std::move(next), std::move(keep_alive));
  auto reply = co_await stream->handshake(host_header, step.uri.target, std::move(headers));
  if (!reply) co_return std::unexpected(std::move(reply.error()));
  co_return WsConnection{std::move(stream), std::move(*reply)};
}

}  // namespace orvane::net::detail
