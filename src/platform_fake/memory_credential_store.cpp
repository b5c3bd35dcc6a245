/*
 * Keeps secrets in a map under their service and entry, and plays the part of a store that can
 * break. Setting, getting and deleting each ask failure_of for an injected error first and return
 * it before the map is touched, so a failed call leaves the stored secrets as they were.
 */
#include "platform_fake/memory_credential_store.h"

namespace orvane::platform {
namespace {

// A pair rather than joined text, so ("ab", "c") and ("a", "bc") stay separate entries.
std::pair<std::string, std::string> key_of(std::string_view service, std::string_view entry) {
  return {std::string(service), std::string(entry)};
}

CredentialError not_found() { return {CredentialErrorKind::not_found, 0, "no such entry"}; }

}  // namespace

CredentialResult<void> MemoryCredentialStore::set_secret(std::string_view service, std::string_view entry,
                                                         std::string_view secret) {
  if (auto failure = failure_of(Operation::set)) return std::unexpected(*failure);
  secrets_[key_of(service, entry)] = std::string(secret);
  return {};
}

CredentialResult<std::string> MemoryCredentialStore::get_secret(std::string_view service, std::string_view entry) {
  if (auto failure = failure_of(Operation::get)) return std::unexpected(*failure);
  auto found = secrets_.find(key_of(service, entry));
  if (found == secrets_.end()) return std::unexpected(not_found());
  return found->second;
}

CredentialResult<void> MemoryCredentialStore::delete_secret(std::string_view service, std::string_view entry) {
  if (auto failure = failure_of(Operation::remove)) return std::unexpected(*failure);
  // erase counts what it removed: deleting the same entry twice succeeds once, then gives
  // not_found.
  if (secrets_.erase(key_of(service, entry)) == 0) return std::unexpected(not_found());
  return {};
}

void MemoryCredentialStore::fail(Operation operation, CredentialError error) {
  // A second error for the same operation replaces the first.
  failures_.insert_or_assign(operation, std::move(error));
}

void MemoryCredentialStore::clear_failures() { failures_.clear(); }

std::optional<CredentialError> MemoryCredentialStore::failure_of(Operation operation) const {
  auto found = failures_.find(operation);
  if (found == failures_.end()) return std::nullopt;
  return found->second;
}

}  // namespace orvane::platform
