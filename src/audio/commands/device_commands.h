#pragma once
// Bodies of the device and level-meter commands of the settings pages. Each
// takes its decoded arguments and returns the command's result or its
// error text. They run on the worker pool and may block briefly (a command
// send waits only while the capture thread's channel is full).
#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <string>

#include "audio/capture/audio_thread.h"

namespace orvane::audio {

// The audio side of the application state that the commands reach.
struct AudioServices {
  CaptureContext capture;  // host, device cache and application handle for new capture threads
  std::shared_ptr<AudioThreadSlot> audio_thread = std::make_shared<AudioThreadSlot>();
};

// The selection entries, then the devices. Error: "Failed to list devices: {}".
Result<nlohmann::ordered_json> list_audio_devices(AudioServices& services);
// Switches a live capture thread (a dead one is cleared) and saves the choice
// with the label "audio.device_select"; "system" and "" store no selection.
Result<void> set_audio_device(AudioServices& services, const std::string& device_id);
// Starts the level meter for "system", "default" (the saved choice) or a device
// name, creating the capture thread when there is none or it has ended.
Result<void> start_volume_monitoring(AudioServices& services, const std::string& device_id);
Result<void> stop_volume_monitoring(AudioServices& services);

}  // namespace orvane::audio
