// Runs against the desktop's Secret Service. CI provides a throwaway unlocked
// keyring and sets ORVANE_REQUIRE_SECRET_SERVICE=1, which turns a missing
// service into a failure; elsewhere such a test is skipped.
#include <gtest/gtest.h>

#include <cstdlib>

#include "config/secure_storage/token_store.h"
#include "platform_linux/secret_credential_store.h"

namespace orvane::config {
namespace {

using platform::CredentialErrorKind;

bool secret_service_required() {
  const char* required = std::getenv("ORVANE_REQUIRE_SECRET_SERVICE");
  return required != nullptr && std::string_view(required) == "1";
}

// A service name of its own, so that running the test never touches a real login.
constexpr std::string_view kTestService = "Orvane Safe Storage (test)";

TEST(SecretCredentialStore, RoundTripOnTheSecretService) {
  platform::SecretCredentialStore store;
  auto probe = store.set_secret(kTestService, "probe", "x");
  if (!probe) {  // no service, or one that cannot store (a locked keyring without a prompter)
    if (secret_service_required()) FAIL() << "Secret Service unusable: " << probe.error().message;
    GTEST_SKIP() << "no usable Secret Service: " << probe.error().message;
  }
  ASSERT_TRUE(store.delete_secret(kTestService, "probe"));

  const std::string token = "tok-𝒳-" + std::string(100, 'z');
  ASSERT_TRUE(store.set_secret(kTestService, "auth_token", "old"));
  ASSERT_TRUE(store.set_secret(kTestService, "auth_token", token));
  EXPECT_EQ(store.get_secret(kTestService, "auth_token").value_or(""), token);
  EXPECT_FALSE(store.get_secret(kTestService, "other").has_value());
  EXPECT_EQ(store.get_secret(kTestService, "other").error().kind, CredentialErrorKind::not_found);
  ASSERT_TRUE(store.delete_secret(kTestService, "auth_token"));
  EXPECT_EQ(store.get_secret(kTestService, "auth_token").error().kind, CredentialErrorKind::not_found);
  EXPECT_EQ(store.delete_secret(kTestService, "auth_token").error().kind, CredentialErrorKind::not_found);
}

// The token store's own names are only exercised inside the throwaway keyring.
TEST(SecretCredentialStore, TokenStoreOnTheSecretService) {
  if (!secret_service_required()) GTEST_SKIP() << "runs only with ORVANE_REQUIRE_SECRET_SERVICE=1";
  platform::SecretCredentialStore store;
  ASSERT_TRUE(store_auth_token(store, "first"));
  ASSERT_TRUE(store_auth_token(store, "second-𝒳"));
  EXPECT_EQ(load_auth_token(store), "second-𝒳");
  delete_auth_token(store);
  EXPECT_EQ(load_auth_token(store), std::nullopt);
}

}  // namespace
}  // namespace orvane::config
