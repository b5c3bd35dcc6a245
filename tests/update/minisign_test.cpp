/*
 * Checks verify_minisign against signatures that a test signer makes on the spot. The fixture
 * writes a fixed text to a temporary package file, the signer signs that file, and the verifier
 * gets the same text as bytes in memory. The refusals change one input at a time, so that a
 * failure can be put down to that input.
 */
#include <gmock/gmock.h>

#include <fstream>

#include "core/base64.h"
#include "support/minisign_signer.h"
#include "support/temp_dir.h"
#include "update/minisign.h"

namespace orvane::update {
namespace {

std::vector<unsigned char> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// The signature file with one of its lines replaced.
std::string with_line(const std::string& signature, std::size_t index, const std::string& line) {
  const auto decoded = core::base64_decode(signature).value();
  std::string text(decoded.begin(), decoded.end());
  std::vector<std::string> lines;
  // Splits at each newline and drops an unterminated tail: two lines that both end in a newline
  // give two strings, and the join below puts the newlines back.
  for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    lines.push_back(text.substr(at, end - at));
  }
  // Counted from 0, so index 2 is the third line; at() throws when the signature has fewer lines.
  lines.at(index) = line;
  std::string joined;
  for (const auto& each : lines) joined += each + "\n";
  return core::base64_encode(joined);
}

class Minisign : public ::testing::Test {
 protected:
  Minisign() { std::ofstream(package, std::ios::binary) << kPackage; }

  static constexpr std::string_view kPackage = "orvane release package bytes";
  test::TempDir dir;
  std::filesystem::path package = dir / "orvane-0.7.9-linux-x86_64.tar.gz";
  test::MinisignSigner signer;
};

TEST_F(Minisign, BothFormsOfTheToolsSignatureHold) {
  for (const bool legacy : {false, true}) {
    const std::string signature = signer.sign(package, legacy);
    EXPECT_TRUE(verify_minisign(signer.public_key(), signature, bytes_of(kPackage))) << "legacy=" << legacy;
  }
}

TEST_F(Minisign, AlteredBytesAnotherKeyOrAnAlteredCommentAreRefused) {
  const std::string signature = signer.sign(package);
  std::string flipped(kPackage);
  // Turns the 'a' of "orvane" (0x61) into 0x60; the length stays the same, so comparing lengths
  // would not notice.
  flipped[3] ^= 0x01;
  EXPECT_EQ(verify_minisign(signer.public_key(), signature, bytes_of(flipped)).error(),
            "the signature does not match the package");

  test::MinisignSigner other;
  EXPECT_EQ(verify_minisign(other.public_key(), signature, bytes_of(kPackage)).error(),
            "the signature was made with another key");

  EXPECT_EQ(verify_minisign(signer.public_key(), with_line(signature, 2, "trusted comment: version:9.9.9"),
                            bytes_of(kPackage))
                .error(),
            "the trusted comment does not match its signature");
  EXPECT_FALSE(verify_minisign(signer.public_key(), "not base64!", bytes_of(kPackage)));
  EXPECT_FALSE(verify_minisign("bm90IGEga2V5", signature, bytes_of(kPackage)));
}

}  // namespace
}  // namespace orvane::update
