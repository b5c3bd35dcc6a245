#pragma once
// The two small managed states the setup registers beside AppState.
#include <mutex>
#include <optional>
#include <string>

namespace orvane::app::startup {

// Whether config.json was loaded when setup ran; keeps that value for the whole run.
struct StartupConfigReady {
  bool value = false;
};

// The release an update check found, until it is installed: {version, date, body}.
struct PendingRelease {
  std::string version;
  std::optional<std::string> date;
  std::optional<std::string> body;
};

struct PendingUpdate {
  std::mutex mutex;
  std::optional<PendingRelease> release;
};

}  // namespace orvane::app::startup
