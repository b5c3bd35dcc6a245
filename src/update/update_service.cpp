#include "update/update_service.h"

#include <fstream>
#include <mutex>
#include <sstream>
#include <utility>

#include "json/read_write.h"
#include "json/record.h"
#include "log/log.h"
#include "update/install_layout.h"
#include "update/log_target.h"

namespace orvane::update {

namespace update_service_override {
std::mutex mutex;
std::optional<UpdateService> service;
}  // namespace update_service_override

namespace installed_update_service {

// A package made for a test (scripts/package with a test service) names its
// update server here, inside the installed release: a file no more writable
// than the executable beside it. The user's settings and environment, which
// other programs can write, never redirect updates to another key.
constexpr std::string_view kInstalledServiceFile = "share/orvane/update-service.json";

struct InstalledService {
  std::string base_url;
  std::string public_key;
  std::optional<std::string> ca_file;
};

}  // namespace installed_update_service

}  // namespace orvane::update

template <>
struct orvane::json::RecordTraits<orvane::update::installed_update_service::InstalledService> {
  using R = orvane::update::installed_update_service::InstalledService;
  static constexpr std::string_view name = "InstalledService";
  static constexpr auto fields = std::tuple{field("base_url", &R::base_url), field("public_key", &R::public_key),
                                            field("ca_file", &R::ca_file, defaulted)};
};

namespace orvane::update {

namespace installed_update_service {

UpdateService makers_service() { return {"https://updates.orvane.app", std::string(kUpdatePublicKey)}; }

// The running installation's own service, else the maker's.
UpdateService installed_service() {
  auto layout = running_install_layout();
  if (!layout) return makers_service();
  const auto path = layout->version_dir(layout->running_version) / kInstalledServiceFile;
  std::ifstream file(path, std::ios::binary);
  if (!file) return makers_service();
  std::stringstream text;
  text << file.rdbuf();
  auto read = json::read_text<InstalledService>(text.str());
  if (!read) {
    log::warn(kLogTarget, "[Updater] Ignoring {}: {}", path.string(), read.error());
    return makers_service();
  }
  log::warn(kLogTarget, "[Updater] This release was packaged for a test: updates come from {}", read->base_url);
  return {std::move(read->base_url), std::move(read->public_key), std::move(read->ca_file)};
}

}  // namespace installed_update_service

// A release signed with another key is refused.
const std::string_view kUpdatePublicKey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXk6IDY2NTczNzk4REI5Q0FBODEKUldTQnFwemJtRGRYWm1WL21xb29wZXc1ZDJi"
    "QndMMkRweGtYaThtUmlsTU9zRlpzSmdFQjNZSFoK";

UpdateService update_service() {
  std::lock_guard lock(update_service_override::mutex);
  if (update_service_override::service) return *update_service_override::service;
  // The installed files stay as they are for the life of the process.
  static const UpdateService installed = installed_update_service::installed_service();
  return installed;
}

ScopedUpdateServiceOverride::ScopedUpdateServiceOverride(UpdateService service) {
  std::lock_guard lock(update_service_override::mutex);
  previous_ = std::exchange(update_service_override::service, std::move(service));
}

ScopedUpdateServiceOverride::~ScopedUpdateServiceOverride() {
  std::lock_guard lock(update_service_override::mutex);
  update_service_override::service = std::move(previous_);
}

}  // namespace orvane::update
