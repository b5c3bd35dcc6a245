#pragma once
// The one record the desktop layer is started with: the application's
// identity, the five windows it creates (hidden) at start-up, the embedded
// front end and the plugin settings. Built once from data fixed in the
// executable, never changed afterwards.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <vector>

#include "platform/embedded_asset_table.h"
#include "platform/window_table.h"

namespace orvane::app {

struct PackageIdentity {
  std::string name;
  uint32_t major = 0, minor = 0, patch = 0;
  std::string authors;
  std::string description;
  std::string package_name;
};

struct ApplicationContext {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::span<const platform::WindowSpec> windows;  // main, overlay, tray-menu, notification, agent-log
  std::vector<std::string> deep_link_schemes;
  nlohmann::ordered_json plugin_settings;  // only "updater" has settings
  PackageIdentity package;
  const platform::EmbeddedAssetTable* assets = nullptr;
};

// Needs a deep stack for its fixed data; the start-up runs it on a thread of its own.
ApplicationContext build_application_context(const platform::EmbeddedAssetTable& assets);

}  // namespace orvane::app
