#include "core/digest.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstdio>
#include <cstdlib>

#include "core/hex.h"

namespace orvane::core {

namespace {

// OpenSSL fails these calls only when it is out of memory or misbuilt.
void require(int ok) {
  if (ok != 1) {
    std::fputs("OpenSSL digest failed\n", stderr);
    std::abort();
  }
}

template <std::size_t N>
std::array<std::uint8_t, N> digest_of(const EVP_MD* algorithm, std::string_view data) {
  std::array<std::uint8_t, N> out{};
  unsigned int length = 0;
  require(EVP_Digest(data.data(), data.size(), out.data(), &length, algorithm, nullptr));
  return out;
}

}  // namespace

struct Sha256Hasher::Context {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  ~Context() { EVP_MD_CTX_free(ctx); }
};

Sha256Hasher::Sha256Hasher() : context_(std::make_unique<Context>()) {
  if (context_->ctx == nullptr) require(0);
  require(EVP_DigestInit_ex(context_->ctx, EVP_sha256(), nullptr));
}

Sha256Hasher::~Sha256Hasher() = default;

void Sha256Hasher::update(std::string_view data) { require(EVP_DigestUpdate(context_->ctx, data.data(), data.size())); }

Sha256Digest Sha256Hasher::finish() {
  Sha256Digest out{};
  unsigned int length = 0;
  require(EVP_DigestFinal_ex(context_->ctx, out.data(), &length));
  require(EVP_DigestInit_ex(context_->ctx, EVP_sha256(), nullptr));
  return out;
}

Sha256Digest sha256(std::string_view data) { return digest_of<32>(EVP_sha256(), data); }
std::string sha256_hex(std::string_view data) { return to_hex(sha256(data)); }

Md5Digest md5(std::string_view data) { return digest_of<16>(EVP_md5(), data); }
std::string md5_hex(std::string_view data) { return to_hex(md5(data)); }

Sha256Digest hmac_sha256(std::string_view key, std::string_view data) {
  Sha256Digest out{};
  unsigned int length = 0;
  const auto* result = HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
                            reinterpret_cast<const unsigned char*>(data.data()), data.size(), out.data(), &length);
  require(result != nullptr ? 1 : 0);
  return out;
}

std::string hmac_sha256_hex(std::string_view key, std::string_view data) { return to_hex(hmac_sha256(key, data)); }

}  // namespace orvane::core
