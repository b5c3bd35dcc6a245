#pragma once
// Command entries of the microphone selector and the level meter.
#include "app/ipc/command_table.h"

namespace orvane::app::ipc {

boost::asio::awaitable<Result<nlohmann::json>> list_audio_devices(CommandCall call);
boost::asio::awaitable<Result<nlohmann::json>> set_audio_device(CommandCall call);
boost::asio::awaitable<Result<nlohmann::json>> start_volume_monitoring(CommandCall call);
boost::asio::awaitable<Result<nlohmann::json>> stop_volume_monitoring(CommandCall call);
Result<nlohmann::json> start_device_monitoring(CommandCall& call);
Result<nlohmann::json> stop_device_monitoring(CommandCall& call);

}  // namespace orvane::app::ipc
