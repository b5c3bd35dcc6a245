#pragma once
// Checks a release package against its minisign signature: the public key
// and the signature each given as the Base64 text of their minisign file.
// Both the legacy form ("Ed": Ed25519 over the bytes) and the prehashed form
// ("ED": Ed25519 over their BLAKE2b-512 digest) are accepted; the global
// signature over the signature and its trusted comment must hold too. Pure;
// any thread.
#include <span>
#include <string>
#include <string_view>

#include "core/result.h"

namespace orvane::update {

// Nothing when `signature` is the signature of `bytes` by `public_key`;
// otherwise what is wrong.
Result<void> verify_minisign(std::string_view public_key, std::string_view signature, std::span<const unsigned char> bytes);

}  // namespace orvane::update
