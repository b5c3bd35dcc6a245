#pragma once
// The history-maintenance flag as clearing the history sees it: the
// application state admits one clean-up at a time, and none while a recording
// or its processing is under way. Releasing the guard (or dropping it)
// clears the flag.
#include <expected>
#include <functional>
#include <utility>

namespace orvane::history {

enum class MaintenanceRefusal { already_running, busy };

class MaintenanceGuard {
 public:
  explicit MaintenanceGuard(std::function<void()> clear_flag) : clear_flag_(std::move(clear_flag)) {}
  MaintenanceGuard(MaintenanceGuard&& other) noexcept : clear_flag_(std::exchange(other.clear_flag_, nullptr)) {}
  MaintenanceGuard& operator=(MaintenanceGuard&&) = delete;
  MaintenanceGuard(const MaintenanceGuard&) = delete;
  ~MaintenanceGuard() { release(); }

  void release() {
    if (auto clear = std::exchange(clear_flag_, nullptr)) clear();
  }

 private:
  std::function<void()> clear_flag_;
};

class HistoryMaintenanceGate {
 public:
  virtual ~HistoryMaintenanceGate() = default;
  virtual std::expected<MaintenanceGuard, MaintenanceRefusal> begin_history_maintenance() = 0;
};

}  // namespace orvane::history
