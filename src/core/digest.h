#pragma once
// Hashes and message authentication (OpenSSL 3). Hex forms are lower-case.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace orvane::core {

using Sha256Digest = std::array<std::uint8_t, 32>;
using Md5Digest = std::array<std::uint8_t, 16>;

Sha256Digest sha256(std::string_view data);
std::string sha256_hex(std::string_view data);

Sha256Digest hmac_sha256(std::string_view key, std::string_view data);
std::string hmac_sha256_hex(std::string_view key, std::string_view data);

// MD5 only where an outside service asks for it; never for security.
Md5Digest md5(std::string_view data);
std::string md5_hex(std::string_view data);

// SHA-256 over data that arrives in pieces (files, downloads).
class Sha256Hasher {
 public:
  Sha256Hasher();
  ~Sha256Hasher();
  Sha256Hasher(const Sha256Hasher&) = delete;
  Sha256Hasher& operator=(const Sha256Hasher&) = delete;

  void update(std::string_view data);
  // Ends the hash; the hasher starts over afterwards.
  Sha256Digest finish();

 private:
  struct Context;
  std::unique_ptr<Context> context_;
};

}  // namespace orvane::core
