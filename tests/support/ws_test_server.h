#pragma once
// A WebSocket server on 127.0.0.1 (plain or TLS) for tests of WebSocket
// clients, and a throw-away certificate authority for TLS tests.
//
// Behaviour by request path and message:
//   path "/reject"    answers the handshake with 401, an "X-Tt-Logid" header and a body
//   text "ping-me"    the server sends a ping with payload "srv"
//   text "bye"        the server closes with code 4001 and reason "done"
//   text "cut"        the server starts a 100-byte frame, sends 10 bytes and drops the connection
//   anything else     echoed back as the same kind of message
// A scripted server (WsScript) answers handshakes and serves connections its
// own way instead; fake services build on it.
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/ws/ws_types.h"
#include "support/http_test_server.h"

namespace orvane::test {

// A CA and a leaf certificate for "localhost" and 127.0.0.1, made with the
// openssl command in a temporary folder.
class TestCertificates {
 public:
  TestCertificates();
  ~TestCertificates();
  // One set for the whole test program, for tests that need no authority of
  // their own: a set costs two RSA keys, a second of a loaded processor.
  static const TestCertificates& shared();
  std::filesystem::path ca_file() const;
  std::filesystem::path cert_file() const;
  std::filesystem::path key_file() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// How a scripted server answers an opening handshake: 101 accepts; any
// other status is sent as a plain HTTP reply; `silent` never answers.
struct WsHandshakeAnswer {
  std::uint16_t status = 101;
  HttpHeaders headers{};
  std::string body{};
  bool silent = false;
};

// One accepted connection of a scripted server, served on the server's thread.
class WsPeer {
 public:
  virtual ~WsPeer() = default;
  // The next text or binary message; none once the client closed or the connection ended.
  virtual boost::asio::awaitable<std::optional<net::WebSocketMessage>> receive() = 0;
  // Text, binary, ping, or close (ends the connection; its code and reason, else 1000).
  virtual boost::asio::awaitable<void> send(net::WebSocketMessage message) = 0;
  // The handshake's target ("/path?query").
  virtual const std::string& target() const = 0;
};

struct WsScript {
  // Called once per handshake with its target ("/path?query") and headers.
  std::function<WsHandshakeAnswer(std::string_view target, const HttpHeaders& headers)> answer{};
  std::function<boost::asio::awaitable<void>(WsPeer& peer)> serve{};
};

// A service that refuses every handshake with `refusal` when one is given
// (body "refused"), else upgrades it and runs `serve` on the connection.
WsScript refusing_or_serving(std::optional<std::uint16_t> refusal,
                             std::function<boost::asio::awaitable<void>(WsPeer& peer)> serve);

class WsTestServer {
 public:
  WsTestServer();  // plain ws://
  explicit WsTestServer(const TestCertificates& certificates);  // wss://
  explicit WsTestServer(WsScript script);  // plain ws://, scripted
  WsTestServer(WsScript script, const TestCertificates& certificates);  // wss://, scripted
  ~WsTestServer();
  WsTestServer(const WsTestServer&) = delete;
  WsTestServer& operator=(const WsTestServer&) = delete;

  std::uint16_t port() const;
  // "ws://127.0.0.1:<port><path>", or "wss://127.0.0.1:<port><path>" with TLS: the
  // address it listens on, since "localhost" may name ::1 first, where it does not.
  std::string url(std::string_view path = "/") const;
  // The headers of every opening handshake received, in order.
  std::vector<HttpHeaders> handshakes() const;
  // Their targets, in the same order.
  std::vector<std::string> targets() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace orvane::test
