#pragma once
// The maker's analytics collector as this build reaches it: its base address
// and the key its events are signed with. Build settings (ORVANE_ANALYTICS_URL,
// ORVANE_ANALYTICS_SIGNING_KEY), empty unless the build is given them; the key
// is never sent or logged. Any thread.
#include <optional>
#include <string>

namespace orvane::account {

struct TelemetrySettings {
  std::string analytics_url;          // scheme and host, no trailing "/"; empty: events fail to send
  std::string analytics_signing_key;  // the collector's HMAC key
};

TelemetrySettings telemetry_settings();

// Points telemetry at a stand-in while it lives (tests).
class ScopedTelemetryOverride {
 public:
  explicit ScopedTelemetryOverride(TelemetrySettings settings);
  ~ScopedTelemetryOverride();
  ScopedTelemetryOverride(const ScopedTelemetryOverride&) = delete;
  ScopedTelemetryOverride& operator=(const ScopedTelemetryOverride&) = delete;

 private:
  std::optional<TelemetrySettings> previous_;
};

}  // namespace orvane::account
