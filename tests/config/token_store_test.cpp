/*
 * Checks storing, loading and deleting the sign-in token against an in-memory credential store
 * that can be told to fail. Store failures are returned and logged, while load and delete failures
 * show up only as an absent token and a warning. The captured log is read through one helper,
 * which also checks that no token text gets into it.
 */
#include <gtest/gtest.h>

#include "config/secure_storage/token_store.h"
#include "log/log.h"
#include "platform_fake/memory_credential_store.h"

namespace orvane::config {
namespace {

using platform::CredentialError;
using platform::CredentialErrorKind;
using platform::MemoryCredentialStore;
using Operation = MemoryCredentialStore::Operation;

// The last character lies outside the BMP and takes two UTF-16 units, so a lossy conversion would
// show. The "secret-token" part is what the log check searches for.
constexpr std::string_view kToken = "eyJhbGciOi.secret-token-𝒳";

// Besides collecting the messages, this asserts the level, the target and the absence of the token
// on each line, so calling it is a check in itself.
std::vector<std::string> warnings(const log::Capture& capture) {
  std::vector<std::string> out;
  for (const auto& line : capture.lines()) {
    EXPECT_EQ(line.level, log::Level::warn);
    EXPECT_EQ(line.target, "orvane_desktop_lib::secure_storage");
    EXPECT_EQ(line.message.find("secret-token"), std::string::npos) << "token logged: " << line.message;
    out.push_back(line.message);
  }
  return out;
}

TEST(TokenStore, StoresReplacesLoadsAndDeletesQuietly) {
  MemoryCredentialStore store;
  log::Capture capture;

  // Loading or deleting when nothing is stored is a normal case and must not warn.
  EXPECT_EQ(load_auth_token(store), std::nullopt);
  delete_auth_token(store);
  ASSERT_TRUE(store_auth_token(store, "first"));
  ASSERT_TRUE(store_auth_token(store, kToken));
  EXPECT_EQ(load_auth_token(store), std::string(kToken));  // characters beyond the BMP kept
  EXPECT_EQ(store.size(), 1u);
  // Tokens are found again by these two names, so changing either would leave already stored
  // tokens unreachable.
  auto under_fixed_name = store.get_secret("Orvane Safe Storage", "auth_token");
  EXPECT_EQ(under_fixed_name.value_or(""), kToken);
  delete_auth_token(store);
  EXPECT_EQ(load_auth_token(store), std::nullopt);

  EXPECT_TRUE(warnings(capture).empty());
}

TEST(TokenStore, RefusesATokenLongerThanTheCredentialHolds) {
  MemoryCredentialStore store;
  // The limit is 1280 UTF-16 units. The 640 emoji come to 640 x 2 = 1280 units, though they are
  // 2560 bytes in UTF-8, so neither bytes nor characters are what is counted. One more "a" makes
  // 1281 and is refused.
  const std::string longest(1280, 'a');
  std::string astral;  // 640 characters of two UTF-16 units each
  for (int i = 0; i < 640; ++i) astral += "😀";
  EXPECT_TRUE(store_auth_token(store, longest));
  EXPECT_TRUE(store_auth_token(store, astral));

  log::Capture capture;
  for (const std::string& too_long : {longest + "a", astral + "a"}) {
    auto stored = store_auth_token(store, too_long);
    ASSERT_FALSE(stored);
    EXPECT_TRUE(stored.error().starts_with("Keychain store failed: ")) << stored.error();
  }
  // A refused token leaves the last accepted one in place.
  EXPECT_EQ(load_auth_token(store), astral);
  const auto lines = warnings(capture);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].starts_with("[SecureStorage] Failed to store token: ")) << lines[0];
}

TEST(TokenStore, StoreFailuresAreReportedAndLogged) {
  MemoryCredentialStore store;
  store.fail(Operation::set, {CredentialErrorKind::unreachable, 1312, "no logon session"});
  log::Capture capture;
  auto stored = store_auth_token(store, kToken);
  ASSERT_FALSE(stored);
  // The caller and the log get the same detail behind different prefixes.
  EXPECT_EQ(stored.error(), "Keychain store failed: credential store unreachable (code 1312): no logon session");
  EXPECT_EQ(warnings(capture), std::vector<std::string>{"[SecureStorage] Failed to store token: credential store "
                                                        "unreachable (code 1312): no logon session"});
}

TEST(TokenStore, LoadAndDeleteFailuresGiveNothingAndLogByKind) {
  // An entry that is not found stays quiet, marked by empty lines. Only the unreachable and
  // failure kinds print the code.
  const struct {
    CredentialErrorKind kind;
    std::string load_line, delete_line;
  } cases[] = {
      {CredentialErrorKind::not_found, "", ""},
      {CredentialErrorKind::invalid_entry, "[SecureStorage] Failed to create keyring entry: credential entry rejected: bad",
       "[SecureStorage] Failed to create keyring entry for deletion: credential entry rejected: bad"},
      {CredentialErrorKind::unreachable,
       "[SecureStorage] Failed to retrieve token: credential store unreachable (code 7): bad",
       "[SecureStorage] Failed to delete token: credential store unreachable (code 7): bad"},
      {CredentialErrorKind::locked, "[SecureStorage] Failed to retrieve token: credential store locked: bad",
       "[SecureStorage] Failed to delete token: credential store locked: bad"},
      {CredentialErrorKind::failure, "[SecureStorage] Failed to retrieve token: credential store failure (code 7): bad",
       "[SecureStorage] Failed to delete token: credential store failure (code 7): bad"},
  };
  for (const auto& c : cases) {
    MemoryCredentialStore store;
    // Stored before the faults are set, so the empty load result below comes from the fault and
    // not from an empty store.
    ASSERT_TRUE(store_auth_token(store, kToken));
    store.fail(Operation::get, {c.kind, 7, "bad"});
    store.fail(Operation::remove, {c.kind, 7, "bad"});
    log::Capture capture;
    EXPECT_EQ(load_auth_token(store), std::nullopt);
    delete_auth_token(store);
    std::vector<std::string> expected;
    if (!c.load_line.empty()) expected = {c.load_line, c.delete_line};
    EXPECT_EQ(warnings(capture), expected);
  }
}

}  // namespace
}  // namespace orvane::config
