#pragma once
// Mutes the system's sound output while the user dictates and puts back
// exactly the state it found: output muted before stays muted after. A
// second mute and a restore without a mute do nothing. The application
// keeps one for the process.
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

#include "audio/host/audio_host.h"
#include "core/result.h"

namespace orvane::audio {

class SystemMute {
 public:
  explicit SystemMute(std::shared_ptr<AudioHost> host) : host_(std::move(host)) {}

  // True only when this call muted the output.
  bool apply_system_mute();
  // True only when this call restored the output.
  bool restore_system_mute();

  // The default output's mute switch; muting first saves the state it had.
  Result<void> set_default_output_mute(bool mute);
  std::optional<bool> saved_mute_state() const;

 private:
  std::shared_ptr<AudioHost> host_;
  // Held across the flag test, the platform call and the flag update, so an
  // overlapping mute and restore cannot interleave.
  std::mutex operation_mutex_;
  std::atomic<bool> mute_applied_{false};
  mutable std::mutex saved_mutex_;
  std::optional<bool> saved_mute_state_;
};

}  // namespace orvane::audio
