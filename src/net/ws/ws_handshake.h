/*
 * Two coroutine templates take a stream by value and return the next layer over it: start_tls_over
 * wraps it in TLS, and handshake_with_beast makes it a WsConnection. For wss the TLS step runs
 * first and its result becomes the handshake's `next`.
 */
#pragma once
// The opening handshake over any stream, for the three files that each
// compile it for one stream kind (see ws_route.h).
#include <memory>
#include <string>
#include <utility>

#include "net/ws/beast_ws_stream.h"
#include "net/ws/ws_route.h"

namespace orvane::net::detail {

template <class Next>
boost::asio::awaitable<WsConnectResult> handshake_with_beast(Next next, KeepAlive keep_alive, const Handshake& step) {
  // A port that is the scheme's default stays out of the Host value: wss on 443 gives the bare
  // host, wss on 8443 or ws on 443 gives host:port.
  const bool default_port = step.uri.port == (step.uri.scheme == "wss" ? 443 : 80);
  const std::string host_header =
      find_header(step.request.headers, "Host").value_or(default_port ? step.uri.host : step.uri.host_port());
  HttpHeaders headers;
  for (const auto& header : step.request.headers) {
    // Host travels separately in `host_header`, so the request's own copy must not be sent a
    // second time.
    if (!is_websocket_handshake_header(header.name)) headers.push_back(header);
  }
  auto stream = std::make_unique<BeastWsStream<Next>>(std::move(next), std::move(keep_alive));
  auto reply = co_await stream->handshake(host_header, step.uri.target, std::move(headers));
  if (!reply) co_return std::unexpected(std::move(reply.error()));
  co_return WsConnection{std::move(stream), std::move(*reply)};
}

// TLS over `next` to `host`, checking its certificate and name.
template <class Next>
boost::asio::awaitable<std::expected<boost::asio::ssl::stream<Next>, std::string>> start_tls_over(
    Next next, const std::string& host, const std::shared_ptr<boost::asio::ssl::context>& context) {
  namespace ssl = boost::asio::ssl;
  ssl::stream<Next> tls(std::move(next), *context);
  // The server name has to be set before the handshake, because the server may choose its
  // certificate by it.
  SSL_set_tlsext_host_name(tls.native_handle(), host.c_str());
  tls.set_verify_callback(ssl::host_name_verification(host));
  boost::system::error_code error;
  co_await tls.async_handshake(ssl::stream_base::client,
                               boost::asio::redirect_error(boost::asio::use_awaitable, error));
  rethrow_if_aborted(error);
  if (error) co_return std::unexpected("TLS error: " + error.message());
  co_return std::move(tls);
}

}  // namespace orvane::net::detail
