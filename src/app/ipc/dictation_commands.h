#pragma once
// The dictation's commands: the retry of a stored transcription.
#include "app/ipc/common_args.h"
#include "app/ipc/typed_command.h"

namespace orvane::app::ipc {

// Null once the record was written (a recognition failure included); the retry's message otherwise.
Task<void> retry_transcription(CommandCall call, RecordIdArgs args);

}  // namespace orvane::app::ipc
