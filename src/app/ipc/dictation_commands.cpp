#include "app/ipc/dictation_commands.h"

#include "app/dictation/dictation_runtime.h"
#include "dictation/retry/retry_transcription.h"

namespace orvane::app::ipc {

// g++ 12 reports a mismatched delete inside Asio's coroutine frame allocator
// for these coroutines; the frame is allocated and freed by the same class.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

platform::CommandTask retry_transcription(CommandCall call) {
  auto record_id = call.arg<std::string>("recordId");
  if (!record_id) co_return fail(record_id.error());
  auto dictation = call.managed(&ManagedStates::dictation, "state");
  if (!dictation) co_return fail(dictation.error());
  auto retried = co_await dictation::retry_transcription_task((*dictation)->services(), std::move(*record_id));
  if (!retried) co_return fail(retried.error());
  co_return nlohmann::json(nullptr);
}

#pragma GCC diagnostic pop

}  // namespace orvane::app::ipc
