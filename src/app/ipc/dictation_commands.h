#pragma once
// The dictation's commands: the retry of a stored transcription.
#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include "app/ipc/command_call.h"
#include "core/result.h"

namespace orvane::app::ipc {

// {recordId} → null once the record was written (a recognition failure
// included); the retry's message otherwise.
platform::CommandTask retry_transcription(CommandCall call);

}  // namespace orvane::app::ipc
