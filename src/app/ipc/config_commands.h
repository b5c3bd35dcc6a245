#pragma once
// Command entries of the configuration store and the application state.
#include "app/ipc/command_table.h"

namespace orvane::app::ipc {

platform::CommandTask get_config(CommandCall call);
platform::CommandTask get_bootstrap_config(CommandCall call);
// Saves the front end's configuration through the guarded save, then applies a
// changed proxy setting.
platform::CommandTask save_config(CommandCall call);
platform::CommandTask log_frontend_config_event(CommandCall call);
platform::CommandTask check_ai_correction_status(CommandCall call);
Result<nlohmann::json> get_last_trigger_source(CommandCall& call);
Result<nlohmann::json> refresh_http_client(CommandCall& call);
// Repairs a damaged config.json; a replaced file also ends the login session.
platform::CommandTask repair_config(CommandCall call);

}  // namespace orvane::app::ipc
