/*
 * Wraps the minisign command line tool for tests: construction has it write a key pair into the
 * object's temporary folder, and signing runs it again with that secret key. Results travel
 * through files, which are read back as raw bytes and returned in Base64.
 */
#include "support/minisign_signer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/base64.h"
#include "support/child_process.h"

namespace orvane::test {

namespace minisign_signer {

std::string read_text(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace minisign_signer

MinisignSigner::MinisignSigner() {
  const auto made = run_child({"/usr/bin/minisign", "-G", "-W", "-p", (dir_ / "key.pub").string(), "-s", (dir_ / "key.sec").string()});
  EXPECT_EQ(made.exit_code, 0) << made.out << made.err;
}

std::string MinisignSigner::public_key() const {
  return core::base64_encode(minisign_signer::read_text(dir_ / "key.pub"));
}

std::string MinisignSigner::sign(const std::filesystem::path& file, bool legacy, const std::string& trusted_comment) const {
  // The name comes from the last path part alone, so `a/app.tar` and `b/app.tar` share the
  // signature path `app.tar.minisig`.
  const auto signature = dir_ / (file.filename().string() + ".minisig");
  std::vector<std::string> argv{"/usr/bin/minisign", "-S", "-s", (dir_ / "key.sec").string(), "-x", signature.string(),
                                "-t",       trusted_comment, "-m", file.string()};
  // Position 2 is just after `-S`, which gives `minisign -S -l -s ...`.
  if (legacy) argv.insert(argv.begin() + 2, "-l");
  const auto signed_file = run_child(argv);
  EXPECT_EQ(signed_file.exit_code, 0) << signed_file.out << signed_file.err;
  return core::base64_encode(minisign_signer::read_text(signature));
}

}  // namespace orvane::test
