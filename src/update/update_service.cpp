#include "update/update_service.h"

#include <mutex>
#include <utility>

namespace orvane::update {

namespace update_service_override {
std::mutex mutex;
std::optional<UpdateService> service;
}  // namespace update_service_override

// A release signed with another key is refused.
const std::string_view kUpdatePublicKey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXk6IDY2NTczNzk4REI5Q0FBODEKUldTQnFwemJtRGRYWm1WL21xb29wZXc1ZDJi"
    "QndMMkRweGtYaThtUmlsTU9zRlpzSmdFQjNZSFoK";

UpdateService update_service() {
  std::lock_guard lock(update_service_override::mutex);
  if (update_service_override::service) return *update_service_override::service;
  return {"https://updates.orvane.app", std::string(kUpdatePublicKey)};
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
