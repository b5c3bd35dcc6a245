#pragma once
// CredentialStore on the freedesktop Secret Service (GNOME Keyring, KWallet)
// through libsecret. Secrets go to the default collection; there is no
// fallback to a plain file when the service cannot be reached. Reads never
// show an unlock prompt: an entry in a locked keyring is reported as locked,
// never as missing, so that nobody is signed out by a keyring that opens late.
// A service that holds its name and never answers makes each call wait for
// D-Bus's 25 s; stop_waiting() ends such waits at once (at shutdown, so that
// a quit never waits on the keyring).
#include "platform/credential_store.h"

typedef struct _GCancellable GCancellable;

namespace orvane::platform {

class SecretCredentialStore final : public CredentialStore {
 public:
  SecretCredentialStore();
  ~SecretCredentialStore() override;
  SecretCredentialStore(const SecretCredentialStore&) = delete;
  SecretCredentialStore& operator=(const SecretCredentialStore&) = delete;

  // Any thread: calls waiting now, and every later call, fail at once as unreachable.
  void stop_waiting();

  CredentialResult<void> set_secret(std::string_view service, std::string_view entry,
                                    std::string_view secret) override;
  CredentialResult<std::string> get_secret(std::string_view service, std::string_view entry) override;
  CredentialResult<void> delete_secret(std::string_view service, std::string_view entry) override;

 private:
  GCancellable* cancellable_;
};

}  // namespace orvane::platform
