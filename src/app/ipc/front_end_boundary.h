#pragma once
// The front end's typed boundary written from the command table: every command
// with types (each body, and the pending names the pages already call) and the
// event catalogue.
#include "boundary/typescript_module.h"

namespace orvane::app::ipc {

boundary::TypeScriptModule front_end_boundary_module();

}  // namespace orvane::app::ipc
