#pragma once
// The one cell of the state that a task may hold across waits: the download
// task keeps it locked while it updates the progress.
#include "core/runtime/async_mutex.h"
#include "state/model_download_state.h"

namespace orvane::state {

struct ModelDownloadCell {
  core::runtime::AsyncMutex mutex;
  ModelDownloadState state;  // read and written only while `mutex` is held
};

}  // namespace orvane::state
