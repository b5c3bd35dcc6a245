#pragma once
// HTTPS in front of a loopback test server: TLS connections to "localhost"
// on a port of its own, each relayed byte for byte to the plain server. The
// certificate is the test kit's, so a client given its CA file trusts it.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "support/ws_test_server.h"

namespace orvane::test {

class TlsFront {
 public:
  TlsFront(const TestCertificates& certificates, std::uint16_t backend_port);
  ~TlsFront();
  TlsFront(const TlsFront&) = delete;
  TlsFront& operator=(const TlsFront&) = delete;

  // "https://localhost:<port>" followed by `path_and_query`.
  std::string url(std::string_view path_and_query = "") const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace orvane::test
