#pragma once
// Commands of the speech settings page.
#include "app/ipc/command_call.h"
#include "platform/command_dispatcher.h"

namespace orvane::app::ipc {

// The speech performance test with the configuration the page hands in.
platform::CommandTask test_asr_performance(CommandCall call);

}  // namespace orvane::app::ipc
