#pragma once
// CredentialStore on the freedesktop Secret Service (GNOME Keyring, KWallet)
// through libsecret. Secrets go to the default collection; there is no
// fallback to a plain file when the service cannot be reached. Reads never
// show an unlock prompt: an entry in a locked keyring is reported as locked,
// never as missing, so that nobody is signed out by a keyring that opens late.
#include "platform/credential_store.h"

namespace orvane::platform {

class SecretCredentialStore final : public CredentialStore {
 public:
  CredentialResult<void> set_secret(std::string_view service, std::string_view entry,
                                    std::string_view secret) override;
  CredentialResult<std::string> get_secret(std::string_view service, std::string_view entry) override;
  CredentialResult<void> delete_secret(std::string_view service, std::string_view entry) override;
};

}  // namespace orvane::platform
