#pragma once
// History maintenance admission: while a guard lives, new recordings are
// refused. The recording session grants one only while it is idle
// (recording/recording_state.h); releasing the guard lowers its flag.
#include <expected>
#include <memory>

#include "config/state/shared_cells.h"

namespace orvane::history {

class RecordingMaintenanceGuard {
 public:
  explicit RecordingMaintenanceGuard(std::shared_ptr<config::Flag> flag) : flag_(std::move(flag)) {}
  RecordingMaintenanceGuard(RecordingMaintenanceGuard&&) noexcept = default;
  RecordingMaintenanceGuard& operator=(RecordingMaintenanceGuard&&) noexcept = delete;
  ~RecordingMaintenanceGuard() {
    if (flag_) flag_->store(false);
  }

 private:
  std::shared_ptr<config::Flag> flag_;
};

enum class MaintenanceRefusal { already_active, busy };

using MaintenanceAdmission = std::expected<RecordingMaintenanceGuard, MaintenanceRefusal>;

}  // namespace orvane::history
