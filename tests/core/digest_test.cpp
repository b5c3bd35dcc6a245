#include "core/digest.h"

#include <gtest/gtest.h>

#include "core/hex.h"

namespace orvane::core {
namespace {

TEST(Digest, Sha256KnownVectors) {
  EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Digest, Sha256InPiecesEqualsOneShotAndStartsOver) {
  const std::string text(1000, 'x');
  Sha256Hasher hasher;
  hasher.update(text.substr(0, 1));
  hasher.update(text.substr(1, 500));
  hasher.update(text.substr(501));
  EXPECT_EQ(hasher.finish(), sha256(text));
  hasher.update("abc");
  EXPECT_EQ(to_hex(hasher.finish()), sha256_hex("abc"));
}

TEST(Digest, HmacSha256Rfc4231Vectors) {
  EXPECT_EQ(hmac_sha256_hex("Jefe", "what do ya want for nothing?"),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
  // A key longer than the block is hashed first.
  EXPECT_EQ(hmac_sha256_hex(std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First"),
            "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
}

TEST(Digest, Md5KnownVectors) {
  EXPECT_EQ(md5_hex(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(md5_hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
}

}  // namespace
}  // namespace orvane::core
