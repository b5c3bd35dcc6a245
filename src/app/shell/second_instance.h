#pragma once
// The running instance's answer to a later launch: login-callback links go
// to the front end, a silent autostart launch stays invisible, anything else
// brings the main window forward. Runs on the single-instance listener thread.
#include <string>
#include <vector>

#include <functional>
#include <optional>

#include "app/app_handle.h"
#include "config/app_config.h"

namespace orvane::app::shell {

// Reads the live configuration's silent_start; nothing while the
// application is still starting (before its state is registered).
using SilentStartReader = std::function<std::optional<bool>()>;

void on_second_instance(AppHandle& app, const std::vector<std::string>& args, const SilentStartReader& silent_start);

// Whether one of `args` is exactly "--autostart".
bool is_autostart_launch(const std::vector<std::string>& args);

}  // namespace orvane::app::shell
