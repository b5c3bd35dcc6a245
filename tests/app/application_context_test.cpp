/*
 * Builds the application context over an empty asset table and checks the updater plugin's
 * settings: which keys they hold, and that the public key is base64 text of a minisign key file.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/context/application_context.h"
#include "core/base64.h"
#include "platform/embedded_asset_table.h"

namespace orvane::app {
namespace {

TEST(ApplicationContext, UpdaterSettingsNameTheFeedAndTheSignatureKey) {
  const platform::EmbeddedAssetTable assets({}, {});
  const auto context = build_application_context(assets);
  const auto& updater = context.plugin_settings.at("updater");
  std::vector<std::string> keys;
  for (const auto& [key, value] : updater.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"active", "endpoints", "pubkey", "windows"}));

  // A minisign public key file: a comment naming the key id, then the key.
  const std::string pubkey = updater.at("pubkey");
  // The 152 base64 characters carry 114 bytes: a 57-byte comment line and a 57-byte key line,
  // newlines included.
  EXPECT_EQ(pubkey.size(), 152u);
  const auto key_file = core::base64_decode(pubkey);
  ASSERT_TRUE(key_file);
  const std::string text(key_file->begin(), key_file->end());
  EXPECT_THAT(text, testing::MatchesRegex("untrusted comment: minisign public key: [0-9A-F]{16}\nRW[A-Za-z0-9+/]{54}\n"));
}

}  // namespace
}  // namespace orvane::app
