#pragma once
// The live configuration: the cell of the application state that the
// configuration store copies out of and swaps into. Any thread.
#include "config/app_config.h"
#include "config/state/shared_cells.h"

namespace orvane::config {

using LiveConfig = Locked<AppConfig>;

}  // namespace orvane::config
