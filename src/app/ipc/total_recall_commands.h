#pragma once
// The Total Recall commands this build answers: the wipe that the history's
// clear runs beside its own.
#include "app/ipc/command_table.h"

namespace orvane::app::ipc {

platform::CommandTask clear_total_recall_events(CommandCall call);

}  // namespace orvane::app::ipc
