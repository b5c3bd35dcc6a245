#pragma once
// Command entries of the microphone selector and the level meter.
#include "app/ipc/command_table.h"

namespace orvane::app::ipc {

platform::CommandTask list_audio_devices(CommandCall call);
platform::CommandTask set_audio_device(CommandCall call);
platform::CommandTask start_volume_monitoring(CommandCall call);
platform::CommandTask stop_volume_monitoring(CommandCall call);
Result<nlohmann::json> start_device_monitoring(CommandCall& call);
Result<nlohmann::json> stop_device_monitoring(CommandCall& call);

}  // namespace orvane::app::ipc
