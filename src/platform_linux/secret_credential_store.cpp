#include "platform_linux/secret_credential_store.h"

#include <libsecret/secret.h>

#include <memory>
#include <string>

namespace orvane::platform {
namespace {

// Items are found by their two attributes; the label is what keyring tools show.
const SecretSchema* credential_schema() {
  static const SecretSchema schema = {
      "org.orvane.Credential",
      SECRET_SCHEMA_NONE,
      {
          {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {"entry", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
      },
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &schema;
}

struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

template <class T>
struct ObjectUnref {
  void operator()(T* object) const { g_object_unref(object); }
};
template <class T>
using ObjectPtr = std::unique_ptr<T, ObjectUnref<T>>;

struct HashTableUnref {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};

struct ValueUnref {
  void operator()(SecretValue* value) const { secret_value_unref(value); }  // the last reference wipes it
};
using ValuePtr = std::unique_ptr<SecretValue, ValueUnref>;

// A list of SecretItem references, as the search hands it over.
struct ItemList {
  GList* head;
  explicit ItemList(GList* list) : head(list) {}
  ItemList(const ItemList&) = delete;
  ItemList& operator=(const ItemList&) = delete;
  ~ItemList() { g_list_free_full(head, g_object_unref); }
};

bool is_utf8_text(std::string_view text) {
  return g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr) &&
         text.find('\0') == std::string_view::npos;
}

CredentialError from_gerror(const GError& error) {
  const bool unreachable =
      error.domain == G_DBUS_ERROR || error.domain == G_IO_ERROR || error.domain == G_SPAWN_ERROR;
  return {unreachable ? CredentialErrorKind::unreachable : CredentialErrorKind::failure, error.code,
          error.message ? error.message : "unknown Secret Service error"};
}

std::expected<void, CredentialError> check_names(std::string_view service, std::string_view entry) {
  if (!is_utf8_text(service) || !is_utf8_text(entry) || service.empty() || entry.empty()) {
    return std::unexpected(
        CredentialError{CredentialErrorKind::invalid_entry, 0, "service and entry must be non-empty UTF-8 text"});
  }
  return {};
}

}  // namespace

SecretCredentialStore::SecretCredentialStore() : cancellable_(g_cancellable_new()) {}

SecretCredentialStore::~SecretCredentialStore() { g_object_unref(cancellable_); }

void SecretCredentialStore::stop_waiting() { g_cancellable_cancel(cancellable_); }

CredentialResult<void> SecretCredentialStore::set_secret(std::string_view service, std::string_view entry,
                                                         std::string_view secret) {
  if (auto names = check_names(service, entry); !names) return names;
  if (!is_utf8_text(secret)) {
    return std::unexpected(CredentialError{CredentialErrorKind::failure, 0, "secret is not UTF-8 text"});
  }
  const std::string service_text(service), entry_text(entry), secret_text(secret);
  const std::string label = entry_text + "." + service_text;
  GError* raw_error = nullptr;
  const gboolean stored =
      secret_password_store_sync(credential_schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret_text.c_str(),
                                 cancellable_, &raw_error, "service", service_text.c_str(), "entry", entry_text.c_str(),
                                 nullptr);
  ErrorPtr error(raw_error);
  if (error) return std::unexpected(from_gerror(*error));
  if (!stored) return std::unexpected(CredentialError{CredentialErrorKind::failure, 0, "secret was not stored"});
  return {};
}

CredentialResult<std::string> SecretCredentialStore::get_secret(std::string_view service, std::string_view entry) {
  if (auto names = check_names(service, entry); !names) return std::unexpected(names.error());
  const std::string service_text(service), entry_text(entry);
  GError* raw_error = nullptr;
  ObjectPtr<SecretService> secret_service(
      secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, cancellable_, &raw_error));
  ErrorPtr error(raw_error);
  if (error) return std::unexpected(from_gerror(*error));
  // The search sees locked items too (by their attributes), and loads the
  // secrets of unlocked ones only; without the unlock flag nothing prompts.
  std::unique_ptr<GHashTable, HashTableUnref> attributes(secret_attributes_build(
      credential_schema(), "service", service_text.c_str(), "entry", entry_text.c_str(), nullptr));
  ItemList items(secret_service_search_sync(secret_service.get(), credential_schema(), attributes.get(),
                                            static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS),
                                            cancellable_, &raw_error));
  error.reset(raw_error);
  if (error) return std::unexpected(from_gerror(*error));
  if (!items.head) return std::unexpected(CredentialError{CredentialErrorKind::not_found, 0, "no such entry"});
  for (GList* node = items.head; node != nullptr; node = node->next) {
    auto* item = static_cast<SecretItem*>(node->data);
    // An item this process knew before may still say "unlocked" after its
    // keyring was locked; no secret came back for it then either.
    ValuePtr secret(secret_item_get_locked(item) ? nullptr : secret_item_get_secret(item));
    if (!secret) continue;
    const gchar* text = secret_value_get_text(secret.get());
    if (text == nullptr || !is_utf8_text(text)) {
      return std::unexpected(CredentialError{CredentialErrorKind::failure, 0, "stored secret is not UTF-8 text"});
    }
    return std::string(text);
  }
  return std::unexpected(CredentialError{CredentialErrorKind::locked, 0, "the keyring that holds the entry is locked"});
}

CredentialResult<void> SecretCredentialStore::delete_secret(std::string_view service, std::string_view entry) {
  if (auto names = check_names(service, entry); !names) return names;
  const std::string service_text(service), entry_text(entry);
  GError* raw_error = nullptr;
  const gboolean removed = secret_password_clear_sync(credential_schema(), cancellable_, &raw_error, "service",
                                                      service_text.c_str(), "entry", entry_text.c_str(), nullptr);
  ErrorPtr error(raw_error);
  if (error) return std::unexpected(from_gerror(*error));
  if (!removed) return std::unexpected(CredentialError{CredentialErrorKind::not_found, 0, "no such entry"});
  return {};
}

}  // namespace orvane::platform
