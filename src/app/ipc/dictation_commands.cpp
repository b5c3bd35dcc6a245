#include "app/ipc/dictation_commands.h"

#include "app/dictation/dictation_runtime.h"
#include "dictation/retry/retry_transcription.h"

namespace orvane::app::ipc {

// g++ 12 reports a mismatched delete inside Asio's coroutine frame allocator
// for these coroutines; the frame is allocated and freed by the same class.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

Task<void> retry_transcription(CommandCall call, RecordIdArgs args) {
  auto dictation = call.managed(&ManagedStates::dictation, "state");
  if (!dictation) co_return fail(dictation.error());
  auto retried = co_await dictation::retry_transcription_task((*dictation)->services(), std::move(args.record_id));
  if (!retried) co_return fail(retried.error());
  co_return Result<void>();
}

#pragma GCC diagnostic pop

}  // namespace orvane::app::ipc
