#pragma once
// Proxies on 127.0.0.1 for tests of proxy routes.
//
// Real ones: SquidProxy (HTTP forward proxy and CONNECT, optional basic auth
// through squid's own password helper) and DanteProxy (SOCKS5 without
// authentication; dante checks SOCKS passwords against the system's user
// database, which a test cannot set up without touching the machine).
// Test-kit ones: TestProxy speaks HTTP CONNECT or SOCKS5 (with RFC 1929
// user/password) itself, over TLS as an https:// proxy too, and can answer
// CONNECT with a fixed reply or never.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvane::test {

struct ProxyCredentials {
  std::string user{};
  std::string password{};
};

class SquidProxy {
 public:
  // `listen_address`: 127.0.0.1, or ::1 for a proxy reached over IPv6.
  explicit SquidProxy(std::optional<ProxyCredentials> credentials = {}, std::string listen_address = "127.0.0.1");
  ~SquidProxy();
  SquidProxy(const SquidProxy&) = delete;
  SquidProxy& operator=(const SquidProxy&) = delete;

  std::uint16_t port() const { return port_; }
  // The host as a proxy URL writes it (an IPv6 literal in brackets).
  std::string host() const;

 private:
  struct Files;
  std::unique_ptr<Files> files_;
  std::string listen_address_;
  std::uint16_t port_ = 0;
  int pid_ = -1;
};

class DanteProxy {
 public:
  DanteProxy();
  ~DanteProxy();
  DanteProxy(const DanteProxy&) = delete;
  DanteProxy& operator=(const DanteProxy&) = delete;

  std::uint16_t port() const { return port_; }

 private:
  struct Files;
  std::unique_ptr<Files> files_;
  std::uint16_t port_ = 0;
  int pid_ = -1;
};

struct TestProxyOptions {
  enum class Protocol { http_connect, socks5 };
  Protocol protocol = Protocol::http_connect;
  std::optional<ProxyCredentials> credentials{};
  // HTTP CONNECT: this reply (headers and blank line included) instead of a tunnel.
  std::optional<std::string> fixed_reply{};
  // Accept connections and never answer.
  bool silent = false;
  // HTTP CONNECT over TLS (an https:// proxy) with this certificate and key.
  std::string tls_cert_file{};
  std::string tls_key_file{};
};

class TestProxy {
 public:
  explicit TestProxy(TestProxyOptions options);
  ~TestProxy();
  TestProxy(const TestProxy&) = delete;
  TestProxy& operator=(const TestProxy&) = delete;

  std::uint16_t port() const;
  // Targets asked for, as "host:port" (SOCKS5 domain names as sent).
  std::vector<std::string> targets() const;
  // Number of connections accepted.
  int connections() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A proxy's URL on this machine, with "user:password@" credentials when given.
inline std::string proxy_url(std::string scheme, std::uint16_t port, std::string credentials = "") {
  return scheme + "://" + credentials + "127.0.0.1:" + std::to_string(port);
}

}  // namespace orvane::test
