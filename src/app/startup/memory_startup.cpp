#include "app/startup/memory_startup.h"

#include "app/log_target.h"
#include "log/log.h"

namespace orvane::app {

void start_memory(AppHandle& app) {
  auto services = std::make_shared<MemoryServices>();
  app.states.memory.manage(services);
  if (auto started = services->watcher.start_knowledge_watcher(app.events); !started) {
    log::warn(kLogTarget, "[MemoryWatcher] Failed to start: {}", started.error());
  }
}

}  // namespace orvane::app
