#pragma once
// Secrets kept by the operating system's credential store (the Secret Service
// on Linux), each named by a service and an entry. Nothing is cached: every
// call names the entry anew. Any thread may call.
#include <expected>
#include <string>
#include <string_view>

namespace orvane::platform {

enum class CredentialErrorKind {
  not_found,      // no such entry
  invalid_entry,  // the store refuses the service or entry name
  unreachable,    // the store cannot be reached (no session, service down)
  locked,         // the entry exists but its keyring is locked; asking again later may succeed
  failure,        // any other failure of the store
};

struct CredentialError {
  CredentialErrorKind kind;
  int code = 0;         // the store's own error code, where it has one
  std::string message;  // the store's description; never holds the secret
};

template <class T>
using CredentialResult = std::expected<T, CredentialError>;

class CredentialStore {
 public:
  virtual ~CredentialStore() = default;

  // Replaces a secret stored before under the same name.
  virtual CredentialResult<void> set_secret(std::string_view service, std::string_view entry,
                                            std::string_view secret) = 0;
  virtual CredentialResult<std::string> get_secret(std::string_view service, std::string_view entry) = 0;
  virtual CredentialResult<void> delete_secret(std::string_view service, std::string_view entry) = 0;
};

}  // namespace orvane::platform
