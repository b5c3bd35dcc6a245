#pragma once
// In-memory CredentialStore for tests, with failures that a test can inject
// per operation. Not thread-safe; one test drives it.
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "platform/credential_store.h"

namespace orvane::platform {

class MemoryCredentialStore final : public CredentialStore {
 public:
  enum class Operation { set, get, remove };

  CredentialResult<void> set_secret(std::string_view service, std::string_view entry,
                                    std::string_view secret) override;
  CredentialResult<std::string> get_secret(std::string_view service, std::string_view entry) override;
  CredentialResult<void> delete_secret(std::string_view service, std::string_view entry) override;

  // Every later call of `operation` fails with `error` until cleared.
  void fail(Operation operation, CredentialError error);
  void clear_failures();

  std::size_t size() const { return secrets_.size(); }

 private:
  std::optional<CredentialError> failure_of(Operation operation) const;

  std::map<std::pair<std::string, std::string>, std::string> secrets_;
  std::map<Operation, CredentialError> failures_;
};

}  // namespace orvane::platform
