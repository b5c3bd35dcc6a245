#pragma once
// Shapes that commands and events share.
#include "boundary/shapes.h"

namespace orvane::boundary {

// "idle" | "recording" | "processing" | "cancelled"
Shape recording_status();
// An input device as list_audio_devices and "audio-devices-changed" give it.
Shape audio_device();

}  // namespace orvane::boundary
