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
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/http_test_server.h"

namespace orvane::test {

// A CA and a leaf certificate for "localhost" and 127.0.0.1, made with the
// openssl command in a temporary folder.
class TestCertificates {
 public:
  TestCertificates();
  ~TestCertificates();
  std::filesystem::path ca_file() const;
  std::filesystem::path cert_file() const;
  std::filesystem::path key_file() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

class WsTestServer {
 public:
  WsTestServer();  // plain ws://
  explicit WsTestServer(const TestCertificates& certificates);  // wss://
  ~WsTestServer();
  WsTestServer(const WsTestServer&) = delete;
  WsTestServer& operator=(const WsTestServer&) = delete;

  std::uint16_t port() const;
  // "ws://127.0.0.1:<port><path>", or "wss://localhost:<port><path>" with TLS.
  std::string url(std::string_view path = "/") const;
  // The headers of every opening handshake received, in order.
  std::vector<HttpHeaders> handshakes() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace orvane::test
