#pragma once
// The desktop application's entry: decides file logging, starts logging,
// builds the context on a deep-stack thread, creates the windows, runs the
// setup sequence and hands the main thread to the event loop. Returns the
// process exit code when the event loop ends (quit_app, the session's
// SIGTERM, Ctrl+C) or when a later launch was handed to the running instance,
// and what the process is to become instead of exiting: the installed version
// after an update, or its own executable again after a page's restart.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/embedded_asset_table.h"
#include "update/process_replacement.h"

namespace orvane::app::startup {

struct RunOutcome {
  int exit_code = 0;
  std::optional<update::ProcessReplacement> replacement;  // set: execute it instead of exiting
  std::optional<std::filesystem::path> restart;  // set: execute it again instead of exiting
};

// `assets`: the front end the windows load (the executable's asset table).
RunOutcome run(const std::vector<std::string>& args, const platform::EmbeddedAssetTable& assets);

// On unless config.json parses and holds enable_logging false.
bool file_logging_switch();

}  // namespace orvane::app::startup
