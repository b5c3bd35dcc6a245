#include <string>
#include <vector>

#include "agent/secret_filters.h"
#include "app/startup/run.h"
#include "core/memory_release.h"
#include "platform/app_identity.h"
#include "platform/embedded_asset_table.h"
#include "platform_linux/inherited_children.h"
#include "platform_linux/process_arguments.h"
#include "sandbox/runner_entry.h"
#include "update/process_replacement.h"

int main(int argc, char** argv) {
  // What the parent handed over, before anything of this image opens a descriptor.
  orvane::update::remember_start_descriptors();
  orvane::core::limit_allocator_arenas();
  const std::vector<std::string> args(argv, argv + argc);
  // A login callback link carries a token: out of the process listing before anything else runs.
  orvane::platform::linux_desktop::hide_process_arguments(argc, argv, [](std::string_view arg) {
    return arg.starts_with(orvane::platform::kLoginCallbackPrefix);
  });
  // API keys and tokens in the environment reach no child (web processes,
  // Codex, openers, the sandbox): nothing of the application reads them, and
  // no thread exists yet.
  orvane::platform::linux_desktop::drop_environment_variables(orvane::agent::is_secret_env_var);
  // The runner mode ends the process before anything of the application exists.
  if (const auto runner = orvane::sandbox::sandbox_runner_main(args); runner.handled) return runner.exit_code;
  // After a restart or an update the old image's children are this process's to reap.
  orvane::platform::linux_desktop::reap_inherited_children();
  const auto outcome = orvane::app::startup::run(args, orvane::platform::front_end_assets());
  // After an update the application is gone and the process becomes the new
  // version; after a restart, itself again.
  if (outcome.replacement) orvane::update::replace_process(*outcome.replacement, args);
  if (outcome.restart) {
    orvane::update::restart_process(*outcome.restart, args);
    return 1;
  }
  return outcome.exit_code;
}
