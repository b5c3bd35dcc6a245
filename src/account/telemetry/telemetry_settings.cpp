#include "account/telemetry/telemetry_settings.h"

#include <mutex>
#include <utility>

#ifndef ORVANE_ANALYTICS_URL
#define ORVANE_ANALYTICS_URL ""
#endif
#ifndef ORVANE_ANALYTICS_SIGNING_KEY
#define ORVANE_ANALYTICS_SIGNING_KEY ""
#endif

namespace orvane::account {

namespace telemetry_settings_override {
std::mutex mutex;
std::optional<TelemetrySettings> settings;
}  // namespace telemetry_settings_override

TelemetrySettings telemetry_settings() {
  std::lock_guard lock(telemetry_settings_override::mutex);
  if (telemetry_settings_override::settings) return *telemetry_settings_override::settings;
  return {ORVANE_ANALYTICS_URL, ORVANE_ANALYTICS_SIGNING_KEY};
}

ScopedTelemetryOverride::ScopedTelemetryOverride(TelemetrySettings settings) {
  std::lock_guard lock(telemetry_settings_override::mutex);
  previous_ = std::exchange(telemetry_settings_override::settings, std::move(settings));
}

ScopedTelemetryOverride::~ScopedTelemetryOverride() {
  std::lock_guard lock(telemetry_settings_override::mutex);
  telemetry_settings_override::settings = std::move(previous_);
}

}  // namespace orvane::account
