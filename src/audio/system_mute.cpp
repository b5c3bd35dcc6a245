/*
 * Mutes the default output and later puts back the switch state it found. The apply and restore
 * methods hold operation_mutex_ while they test and update mute_applied_, and both go through
 * set_default_output_mute, which takes saved_mutex_ second and calls the host.
 */
#include "audio/system_mute.h"

#include "audio/log_targets.h"
#include "log/log.h"

namespace orvane::audio {

bool SystemMute::apply_system_mute() {
  std::lock_guard operation(operation_mutex_);
  if (mute_applied_) {
    log::debug(kSystemMuteLog, "[SystemMute] Mute already applied, skipping");
    return false;
  }
  if (auto muted = set_default_output_mute(true); !muted) {
    log::warn(kSystemMuteLog, "[SystemMute] Failed to mute system: {}", muted.error());
    return false;
  }
  mute_applied_ = true;
  log::info(kSystemMuteLog, "[SystemMute] System muted successfully");
  return true;
}

bool SystemMute::restore_system_mute() {
  std::lock_guard operation(operation_mutex_);
  if (!mute_applied_) {
    log::debug(kSystemMuteLog, "[SystemMute] Mute not applied, skipping unmute");
    return false;
  }
  auto restored = set_default_output_mute(false);
  // Cleared even when the host call failed, so the next apply is not skipped and a repeated
  // restore does nothing.
  mute_applied_ = false;
  if (!restored) {
    log::warn(kSystemMuteLog, "[SystemMute] Failed to unmute system: {}", restored.error());
    return false;
  }
  log::info(kSystemMuteLog, "[SystemMute] System unmuted successfully");
  return true;
}

Result<void> SystemMute::set_default_output_mute(bool mute) {
  std::lock_guard lock(saved_mutex_);
  if (mute) {
    // The read must come first: after muting, the earlier state could no longer be seen. If it
    // fails, the switch is left untouched.
    auto current = host_->default_output_muted();
    if (!current) return std::unexpected(current.error());
    saved_mute_state_ = *current;
    log::debug(kSystemMuteLog, "[SystemMute/Windows] Saved original mute state: {}", *current);
    return host_->set_default_output_muted(true);
  }
  // With output muted beforehand this is true and the call below keeps it muted; with nothing
  // saved it unmutes.
  const bool original = saved_mute_state_.value_or(false);
  if (auto set = host_->set_default_output_muted(original); !set) return set;
  if (saved_mute_state_) log::debug(kSystemMuteLog, "[SystemMute/Windows] Restored original mute state: {}", original);
  return {};
}

std::optional<bool> SystemMute::saved_mute_state() const {
  std::lock_guard lock(saved_mutex_);
  return saved_mute_state_;
}

}  // namespace orvane::audio
