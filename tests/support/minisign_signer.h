#pragma once
// A throw-away minisign key pair made with Debian's minisign tool, which also
// signs the test's release packages: the same files a release is made with.
#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace orvane::test {

class MinisignSigner {
 public:
  MinisignSigner();  // generates the key pair (no password)

  // The public-key file as Base64 text, as the updater is configured with it.
  std::string public_key() const;
  // The secret-key file, as release tools are given it.
  std::filesystem::path secret_key_file() const { return dir_ / "key.sec"; }
  // The signature file of `file` as Base64 text, as a manifest carries it;
  // `legacy`: Ed25519 over the bytes instead of over their BLAKE2b-512 digest.
  std::string sign(const std::filesystem::path& file, bool legacy = false,
                   const std::string& trusted_comment = "timestamp:1700000000") const;

 private:
  TempDir dir_;
};

}  // namespace orvane::test
