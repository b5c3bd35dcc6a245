#include "app/ipc/total_recall_commands.h"

#include "core/config_dir.h"
#include "core/runtime/blocking.h"
#include "total_recall/store_root.h"

namespace orvane::app::ipc {

// Deleting a store of screenshots can take a while, so it runs on the
// blocking pool rather than on the main thread. This build captures nothing
// yet, so there is no learning state to reset after the files are gone.
Task<void> clear_total_recall_events(CommandCall) {
  auto job = []() -> Result<void> {
    auto config_dir = core::app_config_dir();
    if (!config_dir) return fail(config_dir.error());
    if (auto removed = total_recall::remove_total_recall_root(total_recall::total_recall_root(*config_dir)); !removed)
      return fail(removed.error());
    return {};
  };
  co_return co_await core::runtime::spawn_blocking(std::move(job));
}

}  // namespace orvane::app::ipc
