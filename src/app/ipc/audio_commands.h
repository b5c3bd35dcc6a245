/*
 * Coroutine commands take CommandCall by value, since their frame must own it across waits; the
 * two plain ones finish before returning and borrow it.
 */
#pragma once
// Command entries of the microphone selector and the level meter.
#include "app/ipc/common_args.h"
#include "app/ipc/typed_command.h"
#include "boundary/common_shapes.h"

namespace orvane::app::ipc {

// Passed to Shaped as a template argument, so the shape becomes part of the answer's type.
inline boundary::Shape audio_device_list_shape() { return boundary::list_of(boundary::audio_device()); }
using AudioDeviceList = Shaped<audio_device_list_shape>;

Task<Answer<AudioDeviceList>> list_audio_devices(CommandCall call);
Task<void> set_audio_device(CommandCall call, DeviceIdArgs args);
Task<void> start_volume_monitoring(CommandCall call, DeviceIdArgs args);
Task<void> stop_volume_monitoring(CommandCall call);
Result<void> start_device_monitoring(CommandCall& call);
Result<void> stop_device_monitoring(CommandCall& call);

}  // namespace orvane::app::ipc
