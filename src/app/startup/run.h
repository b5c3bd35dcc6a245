#pragma once
// The desktop application's entry: decides file logging, starts logging,
// builds the context on a deep-stack thread, creates the windows, runs the
// setup sequence and hands the main thread to the event loop. Returns the
// process exit code when the event loop ends (quit_app, the session's
// SIGTERM, Ctrl+C) or when a later launch was handed to the running instance.
#include <string>
#include <vector>

namespace orvane::app::startup {

int run(const std::vector<std::string>& args);

// On unless config.json parses and holds enable_logging false.
bool file_logging_switch();

}  // namespace orvane::app::startup
