/*
 * Proves that a package was signed by the holder of a given key. Both inputs are unwrapped twice,
 * since the whole minisign file is Base64 and so are the binary lines inside it. read_checked
 * starts libsodium, parses the key and the signature, matches their key ids and verifies the
 * global signature; verify_minisign then verifies the package bytes or their digest. An error at
 * one step ends the check, so the package is hashed only after the rest has held.
 */
#include "update/minisign.h"

#include <sodium.h>

#include <array>
#include <cstring>
#include <vector>

#include "core/base64.h"

namespace orvane::update {

namespace minisign {

// Both binary lines start with two algorithm letters and this id: a key line decodes to 2 + 8 + 32
// = 42 bytes, a signature line to 2 + 8 + 64 = 74.
constexpr std::size_t kKeyIdBytes = 8;
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

struct PublicKey {
  std::array<unsigned char, kKeyIdBytes> key_id{};
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> key{};
};

// `signature` covers the package, or its digest when `prehashed`; `global_signature` covers the
// bytes of `signature` followed by `trusted_comment`.
struct Signature {
  bool prehashed = false;
  std::array<unsigned char, kKeyIdBytes> key_id{};
  std::array<unsigned char, crypto_sign_BYTES> signature{};
  std::string trusted_comment;
  std::array<unsigned char, crypto_sign_BYTES> global_signature{};
};

// The lines of a minisign file, without their line ends ("\r\n" or "\n").
std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(line);
    // A last line without a line end is kept, as substr took the rest of the text. A final "\n"
    // adds no empty line: "a\r\nb\n" gives "a" and "b".
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

Result<std::vector<std::string>> decoded_lines(std::string_view base64_file, std::string_view what) {
  auto file = core::base64_decode(base64_file);
  if (!file) return fail("the " + std::string(what) + " is not Base64: " + file.error());
  return lines_of(std::string_view(reinterpret_cast<const char*>(file->data()), file->size()));
}

// The exact size check keeps the callers' fixed offsets and memcpy lengths within the decoded
// bytes.
Result<std::vector<std::uint8_t>> binary_line(std::string_view line, std::size_t size, std::string_view what) {
  auto bytes = core::base64_decode(line);
  if (!bytes || bytes->size() != size) return fail("the " + std::string(what) + " is malformed");
  return std::move(*bytes);
}

Result<PublicKey> read_public_key(std::string_view base64_file) {
  auto lines = decoded_lines(base64_file, "public key");
  if (!lines) return fail(lines.error());
  // The line count is tested first because the indexing after it relies on it. Lines beyond the
  // second are ignored.
  if (lines->size() < 2 || !(*lines)[0].starts_with("untrusted comment:")) return fail("the public key is malformed");
  auto bytes = binary_line((*lines)[1], 2 + kKeyIdBytes + crypto_sign_PUBLICKEYBYTES, "public key");
  if (!bytes) return fail(bytes.error());
  if ((*bytes)[0] != 'E' || (*bytes)[1] != 'd') return fail("the public key is not an Ed25519 key");
  PublicKey key;
  std::memcpy(key.key_id.data(), bytes->data() + 2, kKeyIdBytes);
  std::memcpy(key.key.data(), bytes->data() + 2 + kKeyIdBytes, key.key.size());
  return key;
}

Result<Signature> read_signature(std::string_view base64_file) {
  auto lines = decoded_lines(base64_file, "signature");
  if (!lines) return fail(lines.error());
  if (lines->size() < 4 || !(*lines)[0].starts_with("untrusted comment:") || !(*lines)[2].starts_with(kTrustedPrefix)) {
    return fail("the signature is malformed");
  }
  auto bytes = binary_line((*lines)[1], 2 + kKeyIdBytes + crypto_sign_BYTES, "signature");
  if (!bytes) return fail(bytes.error());
  Signature signature;
  if ((*bytes)[0] != 'E' || ((*bytes)[1] != 'd' && (*bytes)[1] != 'D')) return fail("unknown signature algorithm");
  // The case of the second letter alone selects the form: "Ed" signs the bytes themselves, "ED"
  // their digest.
  signature.prehashed = (*bytes)[1] == 'D';
  std::memcpy(signature.key_id.data(), bytes->data() + 2, kKeyIdBytes);
  std::memcpy(signature.signature.data(), bytes->data() + 2 + kKeyIdBytes, signature.signature.size());
  // The prefix is cut off because the global signature covers only the comment text after it,
  // without the line end that lines_of removed.
  signature.trusted_comment = (*lines)[2].substr(kTrustedPrefix.size());
  auto global = binary_line((*lines)[3], crypto_sign_BYTES, "global signature");
  if (!global) return fail(global.error());
  std::memcpy(signature.global_signature.data(), global->data(), signature.global_signature.size());
  return signature;
}

bool ed25519_holds(const std::array<unsigned char, crypto_sign_BYTES>& signature, std::span<const unsigned char> message,
                   const PublicKey& key) {
  return crypto_sign_verify_detached(signature.data(), message.data(), message.size(), key.key.data()) == 0;
}

// The key and a signature by it whose trusted comment checks out.
Result<std::pair<PublicKey, Signature>> read_checked(std::string_view public_key, std::string_view signature_file) {
  // sodium_init returns 1 when the library is already initialised, so only a negative result is a
  // failure and each check may call it again.
  if (sodium_init() < 0) return fail("the signature library cannot start");
  auto key = read_public_key(public_key);
  if (!key) return fail(key.error());
  auto signature = read_signature(signature_file);
  if (!signature) return fail(signature.error());
  // Comparing the ids first gives a clearer error than a failed verification would. The ids only
  // name a key; the proof lies in the Ed25519 checks.
  if (key->key_id != signature->key_id) return fail("the signature was made with another key");
  // Rebuilds the message the global signature was made over: the 64 raw signature bytes, then the
  // comment.
  std::vector<unsigned char> global_message(signature->signature.begin(), signature->signature.end());
  global_message.insert(global_message.end(), signature->trusted_comment.begin(), signature->trusted_comment.end());
  if (!ed25519_holds(signature->global_signature, global_message, *key)) {
    return fail("the trusted comment does not match its signature");
  }
  return std::pair{std::move(*key), std::move(*signature)};
}

}  // namespace minisign

Result<void> verify_minisign(std::string_view public_key, std::string_view signature, std::span<const unsigned char> bytes) {
  auto checked = minisign::read_checked(public_key, signature);
  if (!checked) return fail(checked.error());
  const auto& [key, sig] = *checked;
  // Declared outside the branch because `message` may view it until the verification below. The
  // maximum size is 64 bytes, the BLAKE2b-512 length that the prehashed form signs.
  std::array<unsigned char, crypto_generichash_BYTES_MAX> digest{};
  std::span<const unsigned char> message = bytes;
  if (sig.prehashed) {
    crypto_generichash(digest.data(), digest.size(), bytes.data(), bytes.size(), nullptr, 0);
    message = digest;
  }
  if (!minisign::ed25519_holds(sig.signature, message, key)) return fail("the signature does not match the package");
  return {};
}

}  // namespace orvane::update
