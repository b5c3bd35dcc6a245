#include "app/context/application_context.h"

#include "core/version.h"
#include "platform/app_identity.h"

namespace orvane::app {

namespace {

// The update feed of this platform on the maker's update server.
constexpr std::string_view kUpdateEndpoint = "https://updates.orvane.app/windows/latest.json";
// The minisign public key that update signatures are checked against: the
// Base64 text of the key file's two lines. A release signed with another key
// is refused.
constexpr std::string_view kUpdatePublicKey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXk6IDY2NTczNzk4REI5Q0FBODEKUldTQnFwemJtRGRYWm1WL21xb29wZXc1ZDJi"
    "QndMMkRweGtYaThtUmlsTU9zRlpzSmdFQjNZSFoK";

}  // namespace

ApplicationContext build_application_context(const platform::EmbeddedAssetTable& assets) {
  nlohmann::ordered_json updater;
  updater["active"] = true;
  updater["endpoints"] = {std::string(kUpdateEndpoint)};
  updater["pubkey"] = std::string(kUpdatePublicKey);
  updater["windows"] = {{"installMode", "passive"}};
  nlohmann::ordered_json plugins;
  plugins["updater"] = std::move(updater);
  return ApplicationContext{
      .product_name = kProductName,
      .version = kAppVersion,
      .identifier = std::string(platform::kAppIdentifier),
      .windows = platform::window_table(),
      .deep_link_schemes = {std::string(platform::kDeepLinkScheme), std::string(platform::kLoginCallbackScheme)},
      .plugin_settings = std::move(plugins),
      .package = {.name = kProductName,
                  .major = 0,
                  .minor = 7,
                  .patch = 8,
                  .authors = "orvane",
                  .description = "Orvane - AI语音输入法",
                  .package_name = "orvane"},
      .assets = &assets,
  };
}

}  // namespace orvane::app
