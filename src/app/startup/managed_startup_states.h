#pragma once
// The two small managed states the setup registers beside AppState.
#include <mutex>
#include <optional>
#include <string>

#include "update/manifest.h"

namespace orvane::app::startup {

// Whether config.json was loaded when setup ran; keeps that value for the whole run.
struct StartupConfigReady {
  bool value = false;
};

// The release the last update check found, until an install takes it out.
// The mutex is held only to take, put or replace it, never across a request.
struct PendingUpdate {
  std::mutex mutex;
  std::optional<update::Release> release;
};

}  // namespace orvane::app::startup
