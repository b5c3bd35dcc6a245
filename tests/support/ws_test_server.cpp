#include "support/ws_test_server.h"

#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <cstdlib>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "net/ws/any_byte_stream_of.h"
#include "support/loopback_listener.h"
#include "support/temp_dir.h"

namespace orvane::test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using asio::ip::tcp;
// Plain and TLS connections share one stream type, so Beast's server side is compiled once.
using net::detail::AnyByteStream;
using net::detail::any_byte_stream;

struct TestCertificates::Impl {
  TempDir dir;
};

TestCertificates::TestCertificates() : impl_(std::make_unique<Impl>()) {
  const std::string d = impl_->dir.path().string();
  const std::string script =
      "cd '" + d + "' && "
      "openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 -subj '/CN=Orvane Test CA' "
      ">/dev/null 2>&1 && "
      "openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr -subj '/CN=localhost' >/dev/null 2>&1 && "
      "printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\\nbasicConstraints=CA:FALSE\\n' > ext.cnf && "
      "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 2 "
      "-extfile ext.cnf >/dev/null 2>&1";
  if (std::system(script.c_str()) != 0) throw std::runtime_error("openssl could not make test certificates");
}
TestCertificates::~TestCertificates() = default;
const TestCertificates& TestCertificates::shared() {
  static const TestCertificates certificates;
  return certificates;
}
std::filesystem::path TestCertificates::ca_file() const { return impl_->dir / "ca.pem"; }
std::filesystem::path TestCertificates::cert_file() const { return impl_->dir / "server.pem"; }
std::filesystem::path TestCertificates::key_file() const { return impl_->dir / "server.key"; }

namespace {

class BeastPeer final : public WsPeer {
 public:
  BeastPeer(websocket::stream<AnyByteStream>& ws, std::string target) : ws_(ws), target_(std::move(target)) {}

  asio::awaitable<std::optional<net::WebSocketMessage>> receive() override {
    beast::flat_buffer buffer;
    beast::error_code error;
    co_await ws_.async_read(buffer, asio::redirect_error(asio::use_awaitable, error));
    if (error) co_return std::nullopt;
    const auto kind = ws_.got_text() ? net::WebSocketMessage::Kind::text : net::WebSocketMessage::Kind::binary;
    co_return net::WebSocketMessage{kind, beast::buffers_to_string(buffer.data()), {}};
  }

  asio::awaitable<void> send(net::WebSocketMessage message) override {
    using Kind = net::WebSocketMessage::Kind;
    beast::error_code error;
    auto token = asio::redirect_error(asio::use_awaitable, error);
    if (message.kind == Kind::ping) {
      co_await ws_.async_ping(websocket::ping_data(message.data), token);
    } else if (message.kind == Kind::close) {
      const websocket::close_reason reason =
          message.close ? websocket::close_reason(static_cast<websocket::close_code>(message.close->code), message.close->reason)
                        : websocket::close_reason(websocket::close_code::normal);
      co_await ws_.async_close(reason, token);
    } else {
      ws_.text(message.kind == Kind::text);
      co_await ws_.async_write(asio::buffer(message.data), token);
    }
  }

  const std::string& target() const override { return target_; }

 private:
  websocket::stream<AnyByteStream>& ws_;
  std::string target_;
};

}  // namespace

struct WsTestServer::Impl {
  explicit Impl(std::optional<ssl::context> tls_context, WsScript script_to_run = {})
      : tls(std::move(tls_context)),
        script(std::move(script_to_run)),
        listener([this](tcp::socket socket) { return serve(std::move(socket)); }) {}

  asio::awaitable<void> serve(tcp::socket socket) {
    if (tls) {
      ssl::stream<AnyByteStream> stream(any_byte_stream(std::move(socket)), *tls);
      co_await stream.async_handshake(ssl::stream_base::server, asio::use_awaitable);
      co_await serve_websocket(any_byte_stream(std::move(stream)));
    } else {
      co_await serve_websocket(any_byte_stream(std::move(socket)));
    }
  }

  asio::awaitable<void> serve_websocket(AnyByteStream stream) {
    beast::flat_buffer buffer;
    http::request<http::string_body> request;
    co_await http::async_read(stream, buffer, request, asio::use_awaitable);
    HttpHeaders headers;
    for (const auto& field : request) headers.push_back({std::string(field.name_string()), std::string(field.value())});
    {
      std::lock_guard lock(mutex);
      handshake_log.push_back(headers);
      target_log.emplace_back(request.target());
    }
    if (script.serve) {
      co_await serve_script(std::move(stream), request, headers);
      co_return;
    }
    if (request.target() == "/reject") {
      http::response<http::string_body> refusal{http::status::unauthorized, 11};
      refusal.set("X-Tt-Logid", "20261217-test");
      refusal.body() = "denied";
      refusal.prepare_payload();
      co_await http::async_write(stream, refusal, asio::use_awaitable);
      co_return;
    }
    websocket::stream<AnyByteStream> ws(std::move(stream));
    co_await ws.async_accept(request, asio::use_awaitable);
    for (;;) {
      buffer.consume(buffer.size());
      co_await ws.async_read(buffer, asio::use_awaitable);
      const std::string text = beast::buffers_to_string(buffer.data());
      if (ws.got_text() && text == "ping-me") {
        co_await ws.async_ping(websocket::ping_data("srv"), asio::use_awaitable);
      } else if (ws.got_text() && text == "bye") {
        co_await ws.async_close(websocket::close_reason(static_cast<websocket::close_code>(4001), "done"),
                                asio::use_awaitable);
        co_return;
      } else if (ws.got_text() && text == "cut") {
        const std::string partial = std::string("\x81\x64", 2) + "0123456789";
        co_await asio::async_write(ws.next_layer(), asio::buffer(partial), asio::use_awaitable);
        beast::close_socket(beast::get_lowest_layer(ws));
        co_return;
      } else {
        ws.text(ws.got_text());
        co_await ws.async_write(buffer.data(), asio::use_awaitable);
      }
    }
  }

  asio::awaitable<void> serve_script(AnyByteStream stream, const http::request<http::string_body>& request,
                                     const HttpHeaders& headers) {
    WsHandshakeAnswer answer = script.answer ? script.answer(std::string(request.target()), headers) : WsHandshakeAnswer{};
    if (answer.silent) {
      asio::steady_timer forever(stream.get_executor(), std::chrono::hours(24));
      co_await forever.async_wait(asio::use_awaitable);
      co_return;
    }
    if (answer.status != 101) {
      http::response<http::string_body> refusal{static_cast<http::status>(answer.status), 11};
      for (const auto& header : answer.headers) refusal.set(header.name, header.value);
      refusal.body() = answer.body;
      refusal.prepare_payload();
      co_await http::async_write(stream, refusal, asio::use_awaitable);
      co_return;
    }
    websocket::stream<AnyByteStream> ws(std::move(stream));
    co_await ws.async_accept(request, asio::use_awaitable);
    BeastPeer peer(ws, std::string(request.target()));
    co_await script.serve(peer);
  }

  std::optional<ssl::context> tls;
  WsScript script;
  mutable std::mutex mutex;
  std::vector<HttpHeaders> handshake_log;
  std::vector<std::string> target_log;
  LoopbackListener listener;
};

WsTestServer::WsTestServer() : impl_(std::make_unique<Impl>(std::nullopt)) {}

namespace {

ssl::context server_tls(const TestCertificates& certificates) {
  ssl::context context(ssl::context::tls_server);
  context.use_certificate_chain_file(certificates.cert_file().string());
  context.use_private_key_file(certificates.key_file().string(), ssl::context::pem);
  return context;
}

}  // namespace

WsTestServer::WsTestServer(const TestCertificates& certificates)
    : impl_(std::make_unique<Impl>(server_tls(certificates))) {}

WsScript refusing_or_serving(std::optional<std::uint16_t> refusal,
                             std::function<boost::asio::awaitable<void>(WsPeer& peer)> serve) {
  WsScript script;
  script.answer = [refusal](std::string_view, const HttpHeaders&) {
    if (refusal) return WsHandshakeAnswer{.status = *refusal, .body = "refused"};
    return WsHandshakeAnswer{};
  };
  script.serve = std::move(serve);
  return script;
}

WsTestServer::WsTestServer(WsScript script) : impl_(std::make_unique<Impl>(std::nullopt, std::move(script))) {}

WsTestServer::WsTestServer(WsScript script, const TestCertificates& certificates)
    : impl_(std::make_unique<Impl>(server_tls(certificates), std::move(script))) {}

WsTestServer::~WsTestServer() = default;

std::uint16_t WsTestServer::port() const { return impl_->listener.port(); }

std::string WsTestServer::url(std::string_view path) const {
  return std::string(impl_->tls ? "wss" : "ws") + "://127.0.0.1:" + std::to_string(port()) + std::string(path);
}

std::vector<HttpHeaders> WsTestServer::handshakes() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->handshake_log;
}

std::vector<std::string> WsTestServer::targets() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->target_log;
}

}  // namespace orvane::test
