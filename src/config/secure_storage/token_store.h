#pragma once
// The login token of the maker's account service. It never enters
// config.json: it lives in the system credential store under the service
// "Orvane Safe Storage", entry "auth_token". No log line holds the token.
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "platform/credential_store.h"

namespace orvane::config {

inline constexpr std::string_view kAuthTokenService = "Orvane Safe Storage";
inline constexpr std::string_view kAuthTokenEntry = "auth_token";
// The credential holds the token as UTF-16 code units, at most 2,560 bytes.
inline constexpr std::size_t kMaxAuthTokenUtf16Units = 1280;

// Replaces a stored token; the error text begins "Keychain store failed: ".
Result<void> store_auth_token(platform::CredentialStore& store, std::string_view token);
// The stored token, or nothing when none is stored or it cannot be read.
std::optional<std::string> load_auth_token(platform::CredentialStore& store);
// The same, telling "none is stored" (nothing) from a store that could not
// answer (its error, logged as load_auth_token logs it).
platform::CredentialResult<std::optional<std::string>> read_auth_token(platform::CredentialStore& store);
// The same without the log line, for a caller that asks again and again
// while the store stays locked.
platform::CredentialResult<std::optional<std::string>> read_auth_token_quietly(platform::CredentialStore& store);
// Removes the token; a missing one is no failure. Failures are only logged.
void delete_auth_token(platform::CredentialStore& store);

}  // namespace orvane::config
