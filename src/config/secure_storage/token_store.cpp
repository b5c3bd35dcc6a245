/*
 * Stores, reads and deletes the login token through a CredentialStore that the caller passes in,
 * with one fixed service and entry name for all three. Reading is layered: the quiet read sorts
 * the outcomes, the next layer adds the log line, and the outermost one reduces an error to "no
 * token". Log lines and error texts are built from error descriptions or sizes, not from the
 * token.
 */
#include "config/secure_storage/token_store.h"

#include <fmt/format.h>

#include "core/text.h"
#include "log/log.h"

namespace orvane::config {
namespace {

constexpr std::string_view kSecureStorageTarget = "orvane_desktop_lib::secure_storage";

using platform::CredentialError;
using platform::CredentialErrorKind;

// Gives the text shared by log lines and returned errors. The kind failure leaves the switch and
// takes the general text at the end.
std::string describe(const CredentialError& error) {
  switch (error.kind) {
    case CredentialErrorKind::not_found:
      return "no credential entry found";
    case CredentialErrorKind::invalid_entry:
      return fmt::format("credential entry rejected: {}", error.message);
    case CredentialErrorKind::unreachable:
      return fmt::format("credential store unreachable (code {}): {}", error.code, error.message);
    case CredentialErrorKind::locked:
      return fmt::format("credential store locked: {}", error.message);
    case CredentialErrorKind::failure:
      break;
  }
  return fmt::format("credential store failure (code {}): {}", error.code, error.message);
}

// Counts what the text would occupy as UTF-16 without converting it: a character from U+10000 up
// needs a surrogate pair and counts 2, any other counts 1. "a" followed by U+1F600 gives 3.
std::size_t utf16_units(std::string_view text) {
  std::size_t units = 0;
  for (char32_t c : core::decode_chars(text)) units += c >= 0x10000 ? 2 : 1;
  return units;
}

}  // namespace

Result<void> store_auth_token(platform::CredentialStore& store, std::string_view token) {
  std::string description;
  // The length is checked before the store is called, so an oversized token leaves the stored one
  // untouched. A token of 1280 ASCII characters passes and one of 1281 is refused.
  if (std::size_t units = utf16_units(token); units > kMaxAuthTokenUtf16Units) {
    description = fmt::format("token too long for the credential store ({} UTF-16 code units, at most {})", units,
                              kMaxAuthTokenUtf16Units);
  } else if (auto stored = store.set_secret(kAuthTokenService, kAuthTokenEntry, token); !stored) {
    description = describe(stored.error());
  } else {
    return {};
  }
  log::warn(kSecureStorageTarget, "[SecureStorage] Failed to store token: {}", description);
  return fail("Keychain store failed: " + description);
}

platform::CredentialResult<std::optional<std::string>> read_auth_token_quietly(platform::CredentialStore& store) {
  auto token = store.get_secret(kAuthTokenService, kAuthTokenEntry);
  if (token) return std::optional<std::string>(std::move(*token));
  // A missing entry is an ordinary answer, returned as a success holding an empty optional; the
  // other kinds stay errors.
  if (token.error().kind == CredentialErrorKind::not_found) return std::optional<std::string>();
  return std::unexpected(std::move(token.error()));
}

platform::CredentialResult<std::optional<std::string>> read_auth_token(platform::CredentialStore& store) {
  auto token = read_auth_token_quietly(store);
  if (token) return token;
  // Only the wording of the log line depends on the kind; the error itself goes back to the caller
  // unchanged.
  if (token.error().kind == CredentialErrorKind::invalid_entry) {
    log::warn(kSecureStorageTarget, "[SecureStorage] Failed to create keyring entry: {}", describe(token.error()));
  } else {
    log::warn(kSecureStorageTarget, "[SecureStorage] Failed to retrieve token: {}", describe(token.error()));
  }
  return token;
}

std::optional<std::string> load_auth_token(platform::CredentialStore& store) {
  // An error becomes an empty optional here, so the caller cannot tell it from a missing token.
  return read_auth_token(store).value_or(std::nullopt);
}

void delete_auth_token(platform::CredentialStore& store) {
  auto deleted = store.delete_secret(kAuthTokenService, kAuthTokenEntry);
  if (deleted) return;
  switch (deleted.error().kind) {
    // Nothing to delete already meets the goal, so it is not logged.
    case CredentialErrorKind::not_found:
      break;
    case CredentialErrorKind::invalid_entry:
      log::warn(kSecureStorageTarget, "[SecureStorage] Failed to create keyring entry for deletion: {}", describe(deleted.error()));
      break;
    default:
      log::warn(kSecureStorageTarget, "[SecureStorage] Failed to delete token: {}", describe(deleted.error()));
  }
}

}  // namespace orvane::config
