#pragma once
// The Total Recall commands this build answers: the wipe that the history's
// clear runs beside its own.
#include "app/ipc/typed_command.h"

namespace orvane::app::ipc {

Task<void> clear_total_recall_events(CommandCall call);

}  // namespace orvane::app::ipc
