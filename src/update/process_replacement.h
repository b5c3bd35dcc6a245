#pragma once
// The last step of an install: once the application has shut down, the
// process becomes the new version's executable with the same arguments
// (login callback links left out: their token must not reach another
// command line). Main thread, after the application is gone.
#include <string>
#include <vector>

#include "update/install_layout.h"

namespace orvane::update {

struct ProcessReplacement {
  InstallLayout layout;  // `version` is on trial (update/start_trial.h); "current" still names the running one
  std::string version;
};

// execv of the new version; when that fails, the running version is started
// again (and, finding the trial unsettled, says that the new one failed).
// Returns (logged) only when neither could be started.
void replace_process(const ProcessReplacement& replacement, const std::vector<std::string>& args);

// `args` (program path first) without login callback links.
std::vector<std::string> relaunch_arguments(const std::vector<std::string>& args);

}  // namespace orvane::update
