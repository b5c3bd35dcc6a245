#pragma once
// The last step of an install or a restart: once the application has shut
// down, the process becomes the new version's executable, or its own again,
// with the same arguments (login callback links left out: their token must
// not reach another command line). An update hands the new version the
// launch's arguments, "--autostart" included, as an installer is handed
// them, so that a login start stays one. The page's restart (修复并重启) is asked for from the main window: it
// comes back with that window, so its relaunch drops "--autostart", which
// with 静默启动 would keep the window in the tray. Descriptors this image
// opened (WebKit's /proc/meminfo and cgroup files, /dev/urandom, ...) do not
// reach the new one: before the exec every descriptor that was not already
// open when the process started is marked close-on-exec. Main thread, after the application is
// gone: its windows, tray icon and single-instance socket are closed, so the
// new start finds no instance to hand itself to.
#include <filesystem>
#include <string>
#include <vector>

#include "core/result.h"
#include "update/install_layout.h"

namespace orvane::update {

struct ProcessReplacement {
  InstallLayout layout;  // `version` is on trial (update/start_trial.h); "current" still names the running one
  std::string version;
};

// Notes the descriptors open now, which the process was started with: they
// are its parent's, handed on to the image after an exec; every other is
// this image's own. main(), before anything else opens one.
void remember_start_descriptors();

// execv of the new version; when that fails, the running version is started
// again (and, finding the trial unsettled, says that the new one failed).
// Returns (logged) only when neither could be started.
void replace_process(const ProcessReplacement& replacement, const std::vector<std::string>& args);

// This process's executable when it can be started again: checked while the
// page that asks for a restart can still be told that it cannot.
Result<std::filesystem::path> restart_executable();

// execv of `executable` (restart_executable's). Returns (logged) only when it
// could not be started.
void restart_process(const std::filesystem::path& executable, const std::vector<std::string>& args);

// `args` (program path first) without login callback links: an update's.
std::vector<std::string> relaunch_arguments(const std::vector<std::string>& args);
// The same without "--autostart": the page's restart.
std::vector<std::string> restart_arguments(const std::vector<std::string>& args);

}  // namespace orvane::update
