#include "app/startup/memory_startup.h"

#include "app/log_target.h"
#include "log/log.h"
#include "memory/migration/startup_maintenance.h"
#include "state/app_state.h"

namespace orvane::app {

void start_memory(AppHandle& app) {
  auto services = std::make_shared<MemoryServices>();
  services->builtin_notes_ready.store(false);
  app.states.memory.manage(services);
  if (auto started = services->watcher.start_knowledge_watcher(app.events); !started) {
    log::warn(kLogTarget, "[MemoryWatcher] Failed to start: {}", started.error());
  }
  std::optional<std::string> preference;
  if (auto state = app.states.state.get()) {
    const auto ai = state::current_app_config(*state).ai;
    if (ai && ai->personal_preference_enabled.value_or(false)) preference = ai->personal_preference;
  }
  services->maintenance = std::jthread([&events = app.events, &ready = services->builtin_notes_ready,
                                        preference = std::move(preference)] {
    memory::startup_maintenance(events, preference);
    ready.store(true);
  });
}

}  // namespace orvane::app
