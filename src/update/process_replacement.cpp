#include "update/process_replacement.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "log/log.h"
#include "log/logging_setup.h"
#include "platform/app_identity.h"
#include "update/log_target.h"

namespace orvane::update {

namespace process_replacement {

// Returns only when the exec failed: its error text.
std::string exec(const std::filesystem::path& executable, std::vector<std::string> args) {
  args.at(0) = executable.string();
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  log::flush_logging();
  ::execv(executable.c_str(), argv.data());
  return std::strerror(errno);
}

}  // namespace process_replacement

std::vector<std::string> relaunch_arguments(const std::vector<std::string>& args) {
  std::vector<std::string> kept;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0 && args[i].starts_with(platform::kLoginCallbackPrefix)) continue;
    kept.push_back(args[i]);
  }
  if (kept.empty()) kept.emplace_back();
  return kept;
}

Result<std::filesystem::path> restart_executable() {
  auto own = own_executable();
  if (!own) return own;
  if (::access(own->c_str(), X_OK) != 0) {
    return fail("the running executable " + own->string() + " cannot be started again: " + std::strerror(errno));
  }
  return own;
}

void restart_process(const std::filesystem::path& executable, const std::vector<std::string>& args) {
  log::info(kLogTarget, "[App] Restarting");
  const std::string failed = process_replacement::exec(executable, relaunch_arguments(args));
  log::error(kLogTarget, "[App] Cannot restart {}: {}", executable.string(), failed);
  log::flush_logging();
}

void replace_process(const ProcessReplacement& replacement, const std::vector<std::string>& args) {
  const auto kept = relaunch_arguments(args);
  log::info(kLogTarget, "[Updater] Starting v{}", replacement.version);
  const std::string failed = process_replacement::exec(replacement.layout.executable(replacement.version), kept);
  log::warn(kLogTarget, "[Updater] Cannot start v{}: {}; starting v{} again", replacement.version, failed,
            replacement.layout.running_version);
  const std::string also_failed =
      process_replacement::exec(replacement.layout.executable(replacement.layout.running_version), kept);
  log::warn(kLogTarget, "[Updater] Cannot start v{} again: {}", replacement.layout.running_version, also_failed);
  log::flush_logging();
}

}  // namespace orvane::update
