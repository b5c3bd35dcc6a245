#include "audio/commands/device_commands.h"

#include <nlohmann/json.hpp>

#include "audio/audio_app.h"
#include "audio/devices/device_list.h"
#include "audio/devices/resolution.h"
#include "audio/log_targets.h"
#include "log/log.h"

namespace orvane::audio {

Result<nlohmann::ordered_json> list_audio_devices(AudioServices& services) {
  auto listed = enumerate_input_devices(*services.capture.host, *services.capture.cache);
  if (!listed) return fail("Failed to list devices: " + listed.error());
  return to_json(*listed);
}

Result<void> set_audio_device(AudioServices& services, const std::string& device_id) {
  log::info(kAudioCommandsLog, "[SetDevice] Setting device: {}", device_id);
  std::optional<std::string> selection;
  if (!device_id.empty() && device_id != "system") selection = device_id;
  std::shared_ptr<AudioThread> dead;  // shut down outside the slot's lock
  auto sent = services.audio_thread->with([&](std::optional<std::shared_ptr<AudioThread>>& thread) -> Result<void> {
    if (!thread) return {};
    if (!(*thread)->is_finished()) return (*thread)->switch_device(selection);
    log::warn(kAudioCommandsLog, "[SetDevice] AudioThread dead, clearing");
    dead = std::move(*thread);
    thread.reset();
    return {};
  });
  dead.reset();
  if (!sent) return sent;
  if (!services.capture.app) return {};
  return services.capture.app->save_selected_audio_device("audio.device_select", selection);
}

Result<void> start_volume_monitoring(AudioServices& services, const std::string& device_id) {
  log::debug(kAudioCommandsLog, "[VolumeMonitoring] Starting for device: {}", device_id);
  std::optional<std::string> selection;
  std::string device_text = device_id;
  if (device_id == "system") {
    device_text = "system";
  } else if (device_id == "default") {
    const auto stored = services.capture.app ? services.capture.app->audio_device() : std::nullopt;
    if (is_auto_device_selection(stored)) {
      device_text = "system";
    } else {
      selection = stored;
      device_text = *stored;
    }
  } else {
    selection = device_id;
  }
  log::debug(kAudioCommandsLog, "[VolumeMonitoring] Resolved device: {}", device_text);

  // The slot stays locked from the liveness check to the last send: no other path replaces the thread meanwhile.
  return services.audio_thread->with([&](std::optional<std::shared_ptr<AudioThread>>& slot) -> Result<void> {
    if (slot && (*slot)->is_finished()) {
      log::warn(kAudioCommandsLog, "[VolumeMonitoring] AudioThread dead, will recreate");
      slot.reset();
    }
    if (!slot) {
      auto spawned = spawn_audio_thread(services.capture, selection);
      if (!spawned) return fail("Failed to create AudioThread: " + spawned.error());
      slot = std::shared_ptr<AudioThread>(std::move(*spawned));
    }
    AudioThread& thread = **slot;
    const bool recording = services.capture.app && services.capture.app->is_recording();
    if (!recording && (!same_device_selection(selection, thread.device_selection()) || thread.needs_rebind())) {
      if (auto sent = thread.switch_device(selection); !sent) return fail("Failed to set device: " + sent.error());
    }
    if (auto sent = thread.start_volume_monitoring(services.capture.app, device_text); !sent) {
      return fail("Failed to start monitoring: " + sent.error());
    }
    log::debug(kAudioCommandsLog, "[VolumeMonitoring] Started successfully");
    return {};
  });
}

Result<void> stop_volume_monitoring(AudioServices& services) {
  log::debug(kAudioCommandsLog, "[VolumeMonitoring] Stopping");
  if (auto thread = services.audio_thread->get()) {
    if (auto sent = (*thread)->stop_volume_monitoring(); !sent) return fail("Failed to stop monitoring: " + sent.error());
  }
  log::debug(kAudioCommandsLog, "[VolumeMonitoring] Stopped successfully");
  return {};
}

}  // namespace orvane::audio
